// What the till and its download helper (orvane-till-fetch) say to each
// other. On Linux the updater's transfers run in that helper, a process of
// their own, so the TLS and HTTP libraries they need (about 7 MB of libcurl,
// OpenSSL, GnuTLS and the rest) are never mapped into the till, which runs
// all day and checks for updates every half hour.
//
// The till writes one request (JSON) to the helper's standard input and
// closes it; the helper writes one answer line (JSON) to its standard output,
// followed, for a GET kept in memory, by exactly the body's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/result.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::core {

// The file name of the helper program.
inline constexpr const char* kFetchHelperName = "orvane-till-fetch";

// The most a request may hold: a URL, a few headers and a path.
inline constexpr std::size_t kMaxFetchRequestBytes = 64 * 1024;

struct FetchRequest {
  enum class Kind { Get, Download };
  Kind kind = Kind::Get;
  std::string url;
  HttpHeaders headers;
  std::uint64_t max_bytes = 0;
  std::string path;  // Download: the file the body goes to
  HttpLimits limits;
};

std::string encode_fetch_request(const FetchRequest& request);
Result<FetchRequest> decode_fetch_request(std::string_view text);

// The answer line for a transfer's outcome: its status code, and for a GET
// kept in memory the number of body bytes that follow; or why it failed.
std::string encode_fetch_answer(const Result<long>& status, std::uint64_t body_bytes);

struct FetchAnswer {
  long status = 0;
  std::string body;  // a GET's body; empty for a download
};

// Reads the helper's whole output. The failure is the transfer's own text
// when the helper sent one, else a description of the broken answer.
Result<FetchAnswer> decode_fetch_answer(std::string_view output);

}  // namespace orv::core
