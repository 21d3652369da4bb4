// The updater's HTTP needs, behind a small interface: a GET whose body is kept
// in memory (the manifest) and a GET whose body goes to a file (the
// installer). Every transfer has a connect time limit, is aborted when it
// stalls or outlasts its time limit, and stops at a size cap, so neither a
// silent, a trickling nor an endless server can hold an update forever.
// The program's rules for reading an address come in from outside
// (HttpAddressReader), so a client that must split addresses itself reads
// them exactly as the rest of the program does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
  long stall_bytes_per_second = 1024;
  // Time allowed for a whole GET kept in memory (the manifest), and for a
  // whole download to a file (the installer), connecting included.
  std::chrono::seconds get_time_limit{120};
  std::chrono::seconds download_time_limit{3600};
};

// Where one request goes, read from an address.
struct HttpAddress {
  std::string href;        // the whole address as read, the base of its redirects
  bool secure = false;     // https
  std::string host;        // an IPv6 address without its brackets
  std::string authority;   // host and any port, as error texts name the server
  std::uint16_t port = 0;  // the scheme's default when the address has none
  std::string path_and_query;
};

// Reads `address`, resolved against `base` (the href of the address that
// sent a redirect) when given; http and https only. The failure says why in a
// sentence that names the address.
using HttpAddressReader =
    std::function<Result<HttpAddress>(const std::string& address, const std::string* base)>;

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails only when no whole response came (connection, time limit, stall,
  // a body of more than `max_bytes`); any status code is a response.
  virtual Result<HttpResponse> get(const std::string& url, const HttpHeaders& headers,
                                   std::uint64_t max_bytes) = 0;
  // Writes the body, at most `max_bytes` of it, to `path` (created or
  // truncated) and gives the status code. On failure the file may hold part
  // of the body.
  virtual Result<long> download(const std::string& url, const HttpHeaders& headers,
                                const std::string& path, std::uint64_t max_bytes) = 0;
};

}  // namespace orv::core
