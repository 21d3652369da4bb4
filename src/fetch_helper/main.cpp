// orvane-till-fetch: reads one transfer request on standard input, runs it
// with libcurl and writes the answer on standard output
// (platform/posix/updates/fetch_protocol.hpp). Started by the till, never by a person.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fetch_helper/curl_http_client.hpp"
#include "platform/posix/updates/fetch_protocol.hpp"

namespace {

using orv::core::FetchRequest;

bool write_all(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole request, or as much as is allowed and one byte more.
std::string read_request() {
  std::string text;
  char buffer[4096];
  while (text.size() <= orv::core::kMaxFetchRequestBytes) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

int main() {
  auto request = orv::core::decode_fetch_request(read_request());
  if (!request) {
    const orv::core::Result<long> refused =
        orv::core::fail("the download helper could not read its request: " + request.error());
    write_all(orv::core::encode_fetch_answer(refused, 0));
    return 2;
  }
  orv::fetch_helper::CurlHttpClient client(request->limits);
  if (request->kind == FetchRequest::Kind::Download) {
    auto status =
        client.download(request->url, request->headers, request->path, request->max_bytes);
    return write_all(orv::core::encode_fetch_answer(status, 0)) ? 0 : 1;
  }
  auto response = client.get(request->url, request->headers, request->max_bytes);
  if (!response) {
    const orv::core::Result<long> failed = orv::core::fail(response.error());
    return write_all(orv::core::encode_fetch_answer(failed, 0)) ? 0 : 1;
  }
  const bool sent =
      write_all(orv::core::encode_fetch_answer(response->status, response->body.size())) &&
      write_all(response->body);
  return sent ? 0 : 1;
}
