// HttpClient on libcurl: http and https only (redirects included), up to five
// redirects, the connect, stall and time limits of HttpLimits and the size
// cap of each call. Only the download helper and the tests link it: libcurl
// never loads into the till itself.
#pragma once

#include "platform/updates/http_client.hpp"

namespace orv::fetch_helper {

class CurlHttpClient : public core::HttpClient {
 public:
  explicit CurlHttpClient(core::HttpLimits limits = {});

  core::Result<core::HttpResponse> get(const std::string& url, const core::HttpHeaders& headers,
                                       std::uint64_t max_bytes) override;
  core::Result<long> download(const std::string& url, const core::HttpHeaders& headers,
                              const std::string& path, std::uint64_t max_bytes) override;

 private:
  core::HttpLimits limits_;
};

}  // namespace orv::fetch_helper
