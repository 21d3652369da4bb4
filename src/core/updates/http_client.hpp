// The updater's HTTP needs, behind a small interface: a GET whose body is kept
// in memory (the manifest) and a GET whose body goes to a file (the
// installer). Every transfer has a connect time limit and is aborted when it
// stalls, so a silent server can never hold an update forever.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/util/result.hpp"

namespace orv::core {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpLimits {
  // Time allowed to open the connection (and finish the TLS handshake).
  std::chrono::seconds connect_timeout{30};
  // A transfer slower than `stall_bytes_per_second` for `stall_time` is
  // aborted as stalled.
  std::chrono::seconds stall_time{60};
  long stall_bytes_per_second = 1;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails only when no response came (connection, time limit, stall); any
  // status code is a response.
  virtual Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers) = 0;
  // Writes the body to `path` (created or truncated) and gives the status
  // code. On failure the file may hold part of the body.
  virtual Result<long> download(const std::string& url, const HttpHeaders& headers,
                                const std::string& path) = 0;
};

}  // namespace orv::core
