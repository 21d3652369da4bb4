// HttpClient on libcurl: http and https only (redirects included), up to five
// redirects, the connect, stall and time limits of HttpLimits and the size
// cap of each call.
#pragma once

#include "core/updates/http_client.hpp"

namespace orv::core {

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpLimits limits = {});

  Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers,
                           std::uint64_t max_bytes) override;
  Result<long> download(const std::string& url, const HttpHeaders& headers,
                        const std::string& path, std::uint64_t max_bytes) override;

 private:
  HttpLimits limits_;
};

}  // namespace orv::core
