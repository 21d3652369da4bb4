// HttpClient whose transfers run in the download helper (orvane-till-fetch,
// platform/posix/updates/fetch_protocol.hpp), started anew for each transfer. The
// helper applies the limits itself; this side also ends it if it is still
// running `slack` after the longest the transfer may take.
#pragma once

#include <chrono>
#include <string>

#include "platform/posix/updates/fetch_protocol.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::platform {

class HelperHttpClient : public core::HttpClient {
 public:
  explicit HelperHttpClient(std::string helper_path, core::HttpLimits limits = {},
                            std::chrono::seconds slack = std::chrono::seconds(30))
      : helper_(std::move(helper_path)), limits_(limits), slack_(slack) {}

  core::Result<core::HttpResponse> get(const std::string& url, const core::HttpHeaders& headers,
                                       std::uint64_t max_bytes) override;
  core::Result<long> download(const std::string& url, const core::HttpHeaders& headers,
                              const std::string& path, std::uint64_t max_bytes) override;

 private:
  core::Result<core::FetchAnswer> run(const core::FetchRequest& request, std::uint64_t body_cap,
                                      std::chrono::seconds time_limit);

  std::string helper_;
  core::HttpLimits limits_;
  std::chrono::seconds slack_;
};

// Where the helper is for the program at `program`: beside it (the build
// folder), else in its libexec folder (../libexec/orvane-till/, as
// installed); beside it when neither is there, so that starting it fails
// naming that place.
std::string fetch_helper_path(const std::string& program);
// The same for this running program.
std::string fetch_helper_path();

}  // namespace orv::platform
