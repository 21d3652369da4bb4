// The updater's WinHTTP client against a loopback HTTP server in this test
// binary: status codes, headers, redirects, connect failures, servers that
// stall, trickle or never end, the size caps of both kinds of GET, and
// downloads to files. Short limits keep the run quick.
// clang-format off
#include <winsock2.h>  // before windows.h, which would bring the old winsock.h
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/updates/http_address.hpp"
#include "platform/windows/updates/winhttp_http_client.hpp"
#include "support/temp_folder.hpp"
#include "support/test_http_server.hpp"
#include "support/unbounded_bodies.hpp"

namespace orv::platform {
namespace {

using core::HttpLimits;
using core::read_http_address;
using testing::TestHttpServer;
using Behaviour = TestHttpServer::Behaviour;
using namespace std::chrono_literals;

// The default cap of `get`, 2,097,152 bytes, well above the bodies meant to arrive whole (the
// largest is 300 KB). The trickling and endless cases name the same cap as the text "2 MB", so
// change the two together.
constexpr std::uint64_t k2Mb = 2 * 1024 * 1024;
// 2 s to connect, a stall below 1 byte a second for 1 s, 5 s in all.
const HttpLimits kShortLimits{2s, 1s, 1, 5s, 5s};

// A folder path as UTF-8, the form the updater hands the client.
std::string utf8(const std::filesystem::path& path) {
  // `path.string()` would convert to the ANSI code page on Windows and could not carry letters
  // outside it; `u8string()` gives UTF-8 whatever the code page. Its char8_t units are then copied
  // one by one, since std::u8string does not convert to std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_file(const std::filesystem::path& path) {
  // Opened from the path itself, so a wide file name needs no conversion. Binary mode keeps
  // Windows from turning CR LF into LF or ending the read at a 0x1A byte. A file that cannot be
  // opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TestHttpServer::Reply redirect(int status, std::string location) {
  TestHttpServer::Reply reply;
  reply.status = status;
  reply.location = std::move(location);
  return reply;
}

// Each test gets its own server, so replies and recorded requests do not carry over from one test
// to the next.
class WinHttpClientTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a server that could not listen shows
  // up as that and not as a string of connect errors.
  void SetUp() override { ASSERT_TRUE(server.listening()); }

  core::Result<core::HttpResponse> get(const std::string& path, core::HttpHeaders headers = {},
                                       std::uint64_t max_bytes = k2Mb) {
    // A new client for each call: nothing kept from an earlier request can influence the next one.
    // Tests that need other limits, or a download, build their client themselves.
    return WinHttpClient(read_http_address, kShortLimits).get(server.url(path), headers, max_bytes);
  }

  TestHttpServer server;
};

TEST_F(WinHttpClientTest, EveryStatusIsAResponseWithItsBody) {
  struct Case {
    int status;
    std::string body;
  };
  // An HTTP error status is still a successful result: `ok()` only tells that a response arrived,
  // and judging the status is left to the caller. The 204 case has no body and must come back as
  // an empty string.
  const std::vector<Case> cases = {
      {200, R"({"version":"0.2.0"})"}, {204, ""}, {404, "not here"}, {500, "broken"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.serve("/latest.json", {c.status, c.body});
    auto response = get("/latest.json");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.body);
  }
}

TEST_F(WinHttpClientTest, RequestCarriesItsHeadersAndQuery) {
  server.serve("/latest.json", {200, "{}"});
  // The reply is registered without the query, while the recorded target must keep it. The header
  // names are sent in mixed case and looked up in lower case.
  auto response = get("/latest.json?v=0.1.0", {{"Accept", "application/json"}, {"X-Till", "7"}});
  ASSERT_TRUE(response.ok()) << response.error();
  const auto requests = server.requests();
  // Has to be an ASSERT, as the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/latest.json?v=0.1.0");
  EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
  EXPECT_EQ(requests[0].headers.at("x-till"), "7");
}

TEST_F(WinHttpClientTest, RedirectsAreFollowedWithinTheirLimit) {
  TestHttpServer other;
  other.serve("/release/latest.json", {200, "moved here"});
  // One get passes through three addresses: a relative Location on this server, then an absolute
  // one that leads to a second server on another port, which answers 200.
  server.serve("/relative", redirect(302, "/absolute"));
  server.serve("/absolute", redirect(307, other.url("/release/latest.json")));
  server.serve("/last", redirect(301, ""));
  auto followed = get("/relative", {{"Accept", "application/json"}});
  ASSERT_TRUE(followed.ok()) << followed.error();
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "moved here");
  // The request headers go along to the new address.
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].headers.at("accept"), "application/json");

  // A redirect without a Location is the answer.
  auto unanswered = get("/last");
  ASSERT_TRUE(unanswered.ok()) << unanswered.error();
  EXPECT_EQ(unanswered->status, 301);

  struct Case {
    const char* name;
    TestHttpServer::Reply reply;
    std::string error;
    std::size_t requests;
  };
  // The loop counts 6 requests: the first one plus the 5 redirects that may be followed; the sixth
  // redirect answer ends it. The ftp address is refused before anything is sent to it, so only the
  // first request is counted.
  const std::vector<Case> cases = {
      {"a loop", redirect(302, "/loop"), "the server redirected more than 5 times", 6},
      {"to another scheme", redirect(302, "ftp://127.0.0.1/latest.json"),
       "the address ftp://127.0.0.1/latest.json is not an http or https address", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so the request count belongs to that case alone.
    TestHttpServer looping;
    looping.serve("/loop", c.reply);
    auto result =
        WinHttpClient(read_http_address, kShortLimits).get(looping.url("/loop"), {}, k2Mb);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(looping.requests().size(), c.requests);
  }
}

TEST_F(WinHttpClientTest, RefusedConnectionFails) {
  const std::uint16_t port = testing::closed_port();
  auto result = WinHttpClient(read_http_address, kShortLimits)
                    .get("http://127.0.0.1:" + std::to_string(port) + "/latest.json", {}, k2Mb);
  ASSERT_FALSE(result.ok());
  // `rfind(prefix, 0)` can match only at position 0, so it returns 0 exactly when the error starts
  // with the prefix. What follows the prefix is left open.
  EXPECT_EQ(
      result.error().rfind("could not connect to 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
      << result.error();
}

// A listener that never accepts and whose queue is already full: further
// connection requests are dropped, so a connect attempt just waits.
class FullListener {
 public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    // The port was left at 0, so bind picks a free one. getsockname writes the chosen port back
    // into `address`, which the fillers below then connect to.
    int length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 3; ++i) {
      SOCKET filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      // Without this, a filler that finds the queue full would block in connect and hold up the
      // constructor itself. Non-blocking, connect returns at once and the attempt goes on in the
      // background.
      u_long non_blocking = 1;
      ::ioctlsocket(filler, FIONBIO, &non_blocking);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      // The fillers stay open for the listener's lifetime: closing one early could give up the
      // place it holds in the queue.
      fillers_.push_back(filler);
    }
  }
  ~FullListener() {
    for (SOCKET filler : fillers_) ::closesocket(filler);
    ::closesocket(listener_);
  }
  int port() const { return port_; }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::vector<SOCKET> fillers_;
};

TEST_F(WinHttpClientTest, ConnectionNeverAcceptedHitsTheConnectLimit) {
  FullListener listener;
  const auto started = std::chrono::steady_clock::now();
  // The 1 s connect limit is by far the shortest here, against 5 s for a stall and 10 s for the
  // overall limits. The 8 s bound below also lies under those 10 s, so an end by an overall limit
  // would fail the test.
  auto result = WinHttpClient(read_http_address, HttpLimits{1s, 5s, 1, 10s, 10s})
                    .get("http://127.0.0.1:" + std::to_string(listener.port()) + "/", {}, k2Mb);
  // Generous: without the limit the wait would be the system's own, minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("could not connect to the server within 1 s", 0), 0u)
      << result.error();
}

TEST_F(WinHttpClientTest, SilentServerIsAbandonedAfterTheStallTime) {
  // Both numbers come from `kShortLimits`, the rate of 1 byte and the stall time of 1 s, so this
  // text changes with them.
  const std::string stalled =
      "the transfer stalled: the server sent less than 1 byte(s) per second for 1 s";
  // Both behaviours must end in the same stall error. The stall time of 1 s runs out well before
  // the 5 s overall limits, which would otherwise be what ends the transfer.
  for (Behaviour behaviour : {Behaviour::Hang, Behaviour::StallBody}) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    server.serve("/latest.json", {200, std::string(1000, 'x'), behaviour});
    auto result = get("/latest.json");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), stalled);
  }
}

TEST_F(WinHttpClientTest, TricklingOrEndlessBodiesEndWithinBoundedTimeAndSize) {
  for (const auto& c : testing::unbounded_bodies("2 MB", 1024)) {
    SCOPED_TRACE(c.name);
    server.serve("/latest.json", c.reply);
    // The clock covers the get only; the download below is judged by the reason it gives.
    const auto started = std::chrono::steady_clock::now();
    auto got = WinHttpClient(read_http_address, testing::kBoundedTestLimits)
                   .get(server.url("/latest.json"), {}, k2Mb);
    // Generous: an unbounded transfer would still be running after minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().rfind(c.reason, 0), 0u) << got.error();

    testing::TempFolder dir;
    auto downloaded =
        WinHttpClient(read_http_address, testing::kBoundedTestLimits)
            .download(server.url("/latest.json"), {}, dir.file("installer.exe"), k2Mb);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error().rfind(c.reason, 0), 0u) << downloaded.error();
  }
}

TEST_F(WinHttpClientTest, SizeCapsHoldForGetsAndDownloads) {
  // The cap is inclusive: a body of 65,536 bytes passes and one of 65,537 fails. The "64 KB" in
  // the expected error is this number.
  const std::uint64_t cap = 64 * 1024;
  const std::string at_cap(cap, 'a');
  const std::string over_cap(cap + 1, 'a');
  const std::string too_large = "the server sent more than 64 KB, the most this download may be";
  testing::TempFolder dir;
  const std::string path = dir.file("installer.exe");

  server.serve("/file", {200, at_cap});
  auto got = get("/file", {}, cap);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->body.size(), cap);
  auto downloaded =
      WinHttpClient(read_http_address, kShortLimits).download(server.url("/file"), {}, path, cap);
  ASSERT_TRUE(downloaded.ok()) << downloaded.error();
  EXPECT_EQ(testing::read_bytes(path).size(), cap);

  // Declared too long, and sent too long without a declared length.
  for (const auto& reply : {TestHttpServer::Reply{200, over_cap},
                            TestHttpServer::stream(4096, std::chrono::milliseconds(0))}) {
    server.serve("/file", reply);
    auto over = get("/file", {}, cap);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), too_large);
    // `path` still holds the file from the successful download above. The test checks only the
    // error, not what a refused download leaves in the file.
    auto over_download =
        WinHttpClient(read_http_address, kShortLimits).download(server.url("/file"), {}, path, cap);
    ASSERT_FALSE(over_download.ok());
    EXPECT_EQ(over_download.error(), too_large);
  }
}

TEST_F(WinHttpClientTest, DownloadWritesTheBodyToTheFileAndGivesTheStatus) {
  std::string installer(300 * 1024, '\0');
  // As 31 is odd, the low byte of i * 31 takes all 256 values before it repeats: 0, 31, 62 and so
  // on, with i = 9 giving 279, stored as 23. The body therefore holds zero bytes, CR and LF, which
  // a text-mode write or a C string would spoil.
  for (std::size_t i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i * 31);
  server.serve("/dl/installer.exe", {200, installer});
  server.serve("/gone", {404, "missing"});
  testing::TempFolder dir;
  // A folder whose name is not in the ANSI code page, like many user names.
  const auto folder = dir.path() / std::filesystem::path(u8"Zoë-Łódź");
  std::filesystem::create_directory(folder);
  const std::string path = utf8(folder / "installer.exe");

  // A file already there is replaced whole.
  std::ofstream(folder / "installer.exe", std::ios::binary) << std::string(500 * 1024, 'x');
  auto status = WinHttpClient(read_http_address, kShortLimits)
                    .download(server.url("/dl/installer.exe"), {}, path, k2Mb);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(*status, 200);
  const std::string content = read_file(folder / "installer.exe");
  // The old file had 512,000 bytes and the new body has 307,200, so writing over it without
  // truncating would leave the old tail and show up here.
  EXPECT_EQ(content.size(), installer.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print 300 KB of binary data as EXPECT_EQ
  // would.
  EXPECT_TRUE(content == installer);

  auto missing =
      WinHttpClient(read_http_address, kShortLimits).download(server.url("/gone"), {}, path, k2Mb);
  // As with `get`, a 404 is a successful result, so a caller must look at the status before it
  // uses the file.
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_EQ(*missing, 404);

  // The parent folder is deliberately absent: the client must report this and not create the
  // folder. The error repeats the path in the UTF-8 form it was given.
  const std::string nowhere = utf8(dir.path() / "no-such-folder" / "installer.exe");
  auto uncreatable = WinHttpClient(read_http_address, kShortLimits)
                         .download(server.url("/dl/installer.exe"), {}, nowhere, k2Mb);
  ASSERT_FALSE(uncreatable.ok());
  EXPECT_EQ(uncreatable.error().rfind("could not create the file " + nowhere + ": ", 0), 0u)
      << uncreatable.error();
}

}  // namespace
}  // namespace orv::platform
