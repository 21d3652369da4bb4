// HttpClient on WinHTTP, with what the libcurl client does on Linux: http and
// https only (redirects included), up to five redirects followed by the
// client itself, the connect, stall and time limits of HttpLimits and the
// size cap of each call. Synchronous: each call blocks its thread until the
// transfer ends, and every wait on the server is bounded.
#pragma once

#include "platform/updates/http_client.hpp"

namespace orv::platform {

class WinHttpClient : public core::HttpClient {
 public:
  explicit WinHttpClient(core::HttpAddressReader read_address, core::HttpLimits limits = {});

  core::Result<core::HttpResponse> get(const std::string& url, const core::HttpHeaders& headers,
                                       std::uint64_t max_bytes) override;
  core::Result<long> download(const std::string& url, const core::HttpHeaders& headers,
                              const std::string& path, std::uint64_t max_bytes) override;

 private:
  core::HttpAddressReader read_address_;
  core::HttpLimits limits_;
};

}  // namespace orv::platform
