// HttpClient on libcurl: http and https only (redirects included), up to five
// redirects, the connect and stall limits of HttpLimits.
#pragma once

#include "core/updates/http_client.hpp"

namespace orv::core {

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpLimits limits = {});

  Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers) override;
  Result<long> download(const std::string& url, const HttpHeaders& headers,
                        const std::string& path) override;

 private:
  HttpLimits limits_;
};

}  // namespace orv::core
