#include "platform/windows/updates/winhttp_http_client.hpp"

// clang-format off
#include <windows.h>
#include <winhttp.h>  // needs the types of windows.h
// clang-format on

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/unique_handle.hpp"
#include "orv_build_settings.hpp"
#include "platform/updates/transfer_pace.hpp"
#include "platform/updates/update_transport.hpp"
#include "platform/windows/util/win_handle.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {

using core::fail;
using core::HttpHeaders;
using core::HttpLimits;
using core::HttpResponse;
using core::Result;
using core::Status;
using core::TransferPace;
using Clock = TransferPace::Clock;

namespace {

constexpr int kMaxRedirects = 5;
constexpr DWORD kReadPiece = 64 * 1024;

struct CloseInternet {
  BOOL operator()(HINTERNET handle) const { return ::WinHttpCloseHandle(handle); }
};
// A session, connection or request handle, closed with its owner.
using Internet = core::UniqueHandle<HINTERNET, CloseInternet>;

// WinHTTP keeps the texts of its own codes (12xxx) in winhttp.dll.
std::string winhttp_error(DWORD code) {
  return system_error_text(code, L"winhttp.dll");
}

int as_timeout(std::chrono::milliseconds wait) {
  return static_cast<int>(std::min<long long>(wait.count(), 0x7fffffff));
}

// WinHTTP's status callback: notes, in the flag the request's context
// points to, that the connection to the server stands.
void CALLBACK note_connected(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (context != 0 && (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER ||
                       status == WINHTTP_CALLBACK_STATUS_SENDING_REQUEST)) {
    reinterpret_cast<std::atomic<bool>*>(context)->store(true);
  }
}

// WinHTTP's own time-out code; some versions pass the socket's on.
bool is_time_out(DWORD code) {
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT || code == ERROR_TIMEOUT;
}

bool is_redirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where one request of a transfer goes.
struct Target {
  core::HttpAddress address;
  std::wstring host;
  std::wstring path_and_query;
};

// `address` (resolved against `base`, for a redirect's Location) as a
// target, read by the program's rules for addresses.
Result<Target> target_of(const core::HttpAddressReader& read_address, const std::string& address,
                         const std::string* base) {
  auto read = read_address(address, base);
  if (!read) return fail(read.error());
  Target target;
  target.host = to_wide(read->host);
  target.path_and_query = to_wide(read->path_and_query);
  target.address = std::move(*read);
  return target;
}

// A response header as text, or nothing when the response has none.
std::optional<std::string> header_text(HINTERNET request, DWORD which) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return to_utf8(text);
}

// The request headers as WinHTTP takes them, "Name: value" lines.
std::wstring header_lines(const HttpHeaders& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) lines += name + ": " + value + "\r\n";
  return to_wide(lines);
}

// Where a body goes, and how much of it may come: a server that sends
// without end costs at most the cap.
struct BodySink {
  std::string* text = nullptr;         // the body kept in memory, or
  HANDLE file = INVALID_HANDLE_VALUE;  // the body written to a file
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;

  Status take(const char* data, DWORD size) {
    if (size > max_bytes - received) return fail(core::too_large_text(max_bytes));
    received += size;
    if (text) {
      text->append(data, size);
      return {};
    }
    DWORD written = 0;
    if (!::WriteFile(file, data, size, &written, nullptr) || written != size) {
      return fail(std::string("could not write the download to its file"));
    }
    return {};
  }
};

// One GET with its redirects, inside its limits.
class Transfer {
 public:
  Transfer(const core::HttpAddressReader& read_address, const HttpLimits& limits,
           std::chrono::seconds time_limit, BodySink& sink)
      : read_address_(read_address), pace_(limits, time_limit, Clock::now()), sink_(sink) {}

  // Gives the final response's status code, its body in the sink, or a
  // sentence saying why no whole response came.
  Result<long> run(const std::string& url, const HttpHeaders& headers) {
    Internet session = open_session();
    if (!session) return fail("WinHTTP could not start: " + winhttp_error(::GetLastError()));
    const std::wstring lines = header_lines(headers);
    auto target = target_of(read_address_, url, nullptr);
    for (int redirects = 0;; ++redirects) {
      if (!target) return fail(target.error());
      const auto connection = Internet::unless(
          nullptr, ::WinHttpConnect(session.get(), target->host.c_str(), target->address.port, 0));
      if (!connection) {
        return fail("could not open a connection: " + winhttp_error(::GetLastError()));
      }
      auto request = send_request(connection.get(), *target, lines);
      if (!request) return fail(request.error());
      HINTERNET handle = request->get();
      DWORD status = 0;
      DWORD size = sizeof status;
      if (!::WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
        return fail("the server's answer has no status code: " + winhttp_error(::GetLastError()));
      }
      // Redirects are followed here, not by WinHTTP, so that they stay
      // http or https, stay few and count against this transfer's limits.
      // A redirect without a Location is an answer like any other.
      if (is_redirect(status)) {
        if (auto location = header_text(handle, WINHTTP_QUERY_LOCATION)) {
          if (redirects == kMaxRedirects) {
            return fail("the server redirected more than " + std::to_string(kMaxRedirects) +
                        " times");
          }
          auto next = target_of(read_address_, *location, &target->address.href);
          target = std::move(next);
          continue;
        }
      }
      if (auto body = read_body(handle); !body) return fail(body.error());
      return static_cast<long>(status);
    }
  }

 private:
  static Internet open_session() {
    const std::wstring agent =
        to_wide(std::string(build::kAppId) + "/" + std::string(build::kVersion));
    // The system's proxy settings where the system supports asking for
    // them, else WinHTTP's own configuration.
    HINTERNET session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) {
      session = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return Internet::unless(nullptr, session);
  }

  // The next wait for the server, bounded by the stall time and the
  // deadline; set before every call that waits.
  void bound_next_wait(HINTERNET request) {
    const int wait = as_timeout(pace_.next_wait(Clock::now()));
    ::WinHttpSetTimeouts(request, wait, wait, wait, wait);
    DWORD response_wait = static_cast<DWORD>(wait);
    ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_wait,
                       sizeof response_wait);
  }

  // Why a call that waited on the server failed.
  std::string wait_failure(DWORD code) const {
    if (is_time_out(code)) return pace_.wait_ran_out(Clock::now());
    return "the connection to the server failed: " + winhttp_error(code);
  }

  // Opens the request, connects, sends it and waits for the response's head.
  Result<Internet> send_request(HINTERNET connection, const Target& target,
                                const std::wstring& lines) {
    auto request = Internet::unless(
        nullptr, ::WinHttpOpenRequest(connection, L"GET", target.path_and_query.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      target.address.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return fail("could not make the request: " + winhttp_error(::GetLastError()));
    HINTERNET handle = request.get();
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);

    // A time-out in the send is the connect limit's until the connection
    // stands, the server's silence after that (some WinHTTP versions wait
    // for the response's head inside the send).
    std::atomic<bool> connected{false};
    ::WinHttpSetStatusCallback(
        handle, note_connected,
        WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER | WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
    const auto started = Clock::now();
    const int connect = as_timeout(pace_.connect_wait(started));
    bound_next_wait(handle);
    const int wait = as_timeout(pace_.next_wait(started));
    ::WinHttpSetTimeouts(handle, connect, connect, wait, wait);
    const BOOL sent =
        ::WinHttpSendRequest(handle, lines.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : lines.c_str(),
                             lines.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA,
                             0, 0, reinterpret_cast<DWORD_PTR>(&connected));
    if (!sent) {
      const DWORD code = ::GetLastError();
      if (is_time_out(code) && !connected) {
        return fail(pace_.connect_ran_out(started) + " (" + winhttp_error(code) + ")");
      }
      if (connected) return fail(wait_failure(code));
      return fail("could not connect to " + target.address.authority + ": " + winhttp_error(code));
    }
    bound_next_wait(handle);
    if (!::WinHttpReceiveResponse(handle, nullptr)) return fail(wait_failure(::GetLastError()));
    // A declared length over the cap fails before any of the body comes.
    if (auto length = header_text(handle, WINHTTP_QUERY_CONTENT_LENGTH)) {
      std::uint64_t declared = 0;
      const char* end = length->data() + length->size();
      if (std::from_chars(length->data(), end, declared).ptr == end && declared > sink_.max_bytes) {
        return fail(core::too_large_text(sink_.max_bytes));
      }
    }
    return request;
  }

  Status read_body(HINTERNET request) {
    std::vector<char> buffer(kReadPiece);
    while (true) {
      bound_next_wait(request);
      DWORD available = 0;
      if (!::WinHttpQueryDataAvailable(request, &available))
        return fail(wait_failure(::GetLastError()));
      if (available == 0) return {};  // the end of the body
      DWORD read = 0;
      if (!::WinHttpReadData(request, buffer.data(), std::min(available, kReadPiece), &read)) {
        return fail(wait_failure(::GetLastError()));
      }
      if (read == 0) return {};
      if (auto taken = sink_.take(buffer.data(), read); !taken) return taken;
      if (auto paced = pace_.received(read, Clock::now()); !paced) return paced;
    }
  }

  const core::HttpAddressReader& read_address_;
  TransferPace pace_;
  BodySink& sink_;
};

}  // namespace

WinHttpClient::WinHttpClient(core::HttpAddressReader read_address, HttpLimits limits)
    : read_address_(std::move(read_address)), limits_(limits) {}

Result<HttpResponse> WinHttpClient::get(const std::string& url, const HttpHeaders& headers,
                                        std::uint64_t max_bytes) {
  HttpResponse response;
  BodySink sink;
  sink.text = &response.body;
  sink.max_bytes = max_bytes;
  Transfer transfer(read_address_, limits_, limits_.get_time_limit, sink);
  auto status = transfer.run(url, headers);
  if (!status) return fail(status.error());
  response.status = *status;
  return response;
}

Result<long> WinHttpClient::download(const std::string& url, const HttpHeaders& headers,
                                     const std::string& path, std::uint64_t max_bytes) {
  const std::wstring wide_path = to_wide(path);
  HANDLE raw = ::CreateFileW(wide_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    return fail("could not create the file " + path + ": " + system_error_text(::GetLastError()));
  }
  OwnedHandle file(raw);
  BodySink sink;
  sink.file = raw;
  sink.max_bytes = max_bytes;
  Transfer transfer(read_address_, limits_, limits_.download_time_limit, sink);
  auto status = transfer.run(url, headers);
  // The file is complete only once it is closed without error.
  const bool closed = file.close() != FALSE;
  if (!status) return fail(status.error());
  if (!closed) return fail("could not write the file " + path);
  return *status;
}

std::shared_ptr<core::HttpClient> make_os_http_client(core::HttpAddressReader read_address) {
  return std::make_shared<WinHttpClient>(std::move(read_address));
}

}  // namespace orv::platform
