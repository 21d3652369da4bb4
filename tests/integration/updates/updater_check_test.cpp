// The manifest request against a local server: status handling, the log
// records, placeholders, the Accept header, and the stall, time and size
// limits that keep a slow or endless server from holding a check.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/updates/updater.hpp"
#include "fetch_helper/curl_http_client.hpp"
#include "integration/updates/update_test_support.hpp"
#include "support/test_http_server.hpp"
#include "support/unbounded_bodies.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using fetch_helper::CurlHttpClient;

using testing::LogRecord;
using testing::TestHttpServer;
using Behaviour = TestHttpServer::Behaviour;
using namespace std::chrono_literals;

// Serves both as the endpoint path in the request and as the key of the server's route table. The
// server looks routes up by exact match on the target before any '?', so the two uses must stay
// identical or the reply becomes a 404.
const std::string kManifestPath = "/storage/v1/object/public/till-windows/latest.json";
// Any valid key will do: these checks never reach the signature.
const std::string kKeySetting =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTc1M0Q5NUMzRjA1QzYyNQpSV1FseGdVL1hO"
    "bFQ1Nmh0R3EyUWhaZmx6Z1o2emR3U095dVA5Yzl0dmkvUllpZk9tR1I2Mmx2ZAo=";
// The one error text a check returns for bad statuses, stalls, oversized bodies and failed
// connections alike. What tells these apart is the log record, so the tests below compare both.
const std::string kNoValidRelease = "Could not fetch a valid release JSON from the remote";

// Each test gets a fresh fixture, so routes, recorded requests and log records do not leak from
// one test into another. Within one test they do accumulate.
class UpdaterCheckTest : public ::testing::Test {
 protected:
  // A check of 0.1.0 against the test server's `endpoint_path`.
  Result<std::optional<AvailableUpdate>> check(const std::string& endpoint_path,
                                               HttpHeaders headers = {}) {
    // The limits are the connect time (2 s), the stall time (1 s) and the lowest accepted rate in
    // bytes per second (1). They are kept short so that a silent server costs a test about a
    // second.
    return check_url(server.url(endpoint_path), HttpLimits{2s, 1s, 1}, std::move(headers));
  }

  // A check of 0.1.0 against any address, with the given transfer limits.
  Result<std::optional<AvailableUpdate>> check_url(const std::string& url, HttpLimits limits,
                                                   HttpHeaders headers = {}) {
    // Builds a new client and updater for every call, so nothing is carried over between two
    // checks in the same test except the server and the log.
    UpdaterConfig config;
    config.endpoints = {url};
    config.public_key = kKeySetting;
    config.current_version = "0.1.0";
    config.headers = std::move(headers);
    auto http = std::make_shared<CurlHttpClient>(limits);
    auto updater = build_updater(config, http, log.sink(), system_installer_steps());
    // A refused configuration comes back through the same Result as a failed check, so a caller
    // sees the builder's own message in `error()`.
    if (!updater) return fail(updater.error());
    return (*updater)->check();
  }

  // Its destructor releases replies that hold their connection and joins their threads, so a test
  // may leave a hanging request behind.
  TestHttpServer server;
  testing::RecordingLog log;
};

TEST_F(UpdaterCheckTest, StatusCodesDecideBetweenNoUpdateAndFailure) {
  struct Case {
    const char* name;
    TestHttpServer::Reply reply;
    std::optional<std::string> error;  // none: no update
    // Compared as a whole, so an empty list demands that the check logs nothing.
    std::vector<LogRecord> log;
  };
  // The 500 row carries a newer version in its body to prove that the status is judged before the
  // body. The last rows are about semantic version order: 0.1.0+2 ranks equal to 0.1.0 because
  // build metadata does not count, and 0.1.0-rc.9 ranks below it, so neither is an update. The bad
  // date row offers 0.2.0 and fails with its own message instead of the general one, and without a
  // log record.
  const std::vector<Case> cases = {
      {"204",
       {204, "", Behaviour::Respond},
       std::nullopt,
       {{log::Level::Info, "update endpoint returned 204 No Content"}}},
      {"404",
       {404, "missing", Behaviour::Respond},
       kNoValidRelease,
       {{log::Level::Warn, "update endpoint did not respond with a successful status code"}}},
      {"500",
       {500, R"({"version":"9.0.0"})", Behaviour::Respond},
       kNoValidRelease,
       {{log::Level::Warn, "update endpoint did not respond with a successful status code"}}},
      {"301 without location",
       {301, "", Behaviour::Respond},
       kNoValidRelease,
       {{log::Level::Warn, "update endpoint did not respond with a successful status code"}}},
      {"not json",
       {200, "<html>", Behaviour::Respond},
       kNoValidRelease,
       {{log::Level::Warn, "update endpoint did not return a JSON document"}}},
      {"same version", {200, R"({"version":"0.1.0","url":"u","signature":"s"})"}, std::nullopt, {}},
      {"older version",
       {200, R"({"version":"0.0.9","url":"u","signature":"s"})"},
       std::nullopt,
       {}},
      {"build metadata only",
       {200, R"({"version":"0.1.0+2","url":"u","signature":"s"})"},
       std::nullopt,
       {}},
      {"pre-release of current",
       {200, R"({"version":"0.1.0-rc.9","url":"u","signature":"s"})"},
       std::nullopt,
       {}},
      {"bad pub_date",
       {200, R"({"version":"0.2.0","pub_date":"yesterday","url":"u","signature":"s"})"},
       "invalid value for `pub_date`: input contains invalid characters",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by all rows, so the records of the previous row have to go before the
    // exact comparison below.
    log.clear();
    // Replaces the reply of the previous row, since a path holds only one.
    server.serve(kManifestPath, c.reply);
    auto result = check(kManifestPath);
    if (c.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      // Success with an empty optional means "no update", which is distinct from an error.
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_FALSE(result->has_value());
    }
    EXPECT_EQ(log.records(), c.log);
  }
}

TEST_F(UpdaterCheckTest, NewerVersionForThisPlatformIsOffered) {
  // The manifest lists only `windows-x86_64`. The updater looks for the more specific
  // `windows-x86_64-nsis` first and then falls back, which is why two search messages are
  // expected, in that order.
  server.serve(kManifestPath, {200, R"({"version":"0.2.0","notes":"Faster receipts",
                         "pub_date":"2026-12-15T02:20:16Z",
                         "platforms":{"windows-x86_64":{"url":"https://d.example/s.exe",
                                                        "signature":"c2ln"}}})"});
  auto result = check(kManifestPath);
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(result->has_value());
  // The first star opens the Result, the second the optional. The reference points into `result`,
  // which must outlive it.
  const AvailableUpdate& update = **result;
  EXPECT_EQ(update.version, "0.2.0");
  EXPECT_EQ(update.current_version, "0.1.0");
  EXPECT_EQ(update.notes, "Faster receipts");
  EXPECT_EQ(update.download_url, "https://d.example/s.exe");
  EXPECT_EQ(update.signature, "c2ln");
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "Searching for updater target 'windows-x86_64-nsis' in release data",
                "Searching for updater target 'windows-x86_64' in release data"}));
}

TEST_F(UpdaterCheckTest, PlaceholdersAreFilledAndJsonIsAskedFor) {
  // The route is the path with its placeholders already filled in. If one were left unfilled, the
  // server would answer 404 and the check would fail.
  server.serve("/windows/x86_64/0.1.0", {204, ""});
  // `%7B` and `%7D` are percent-encoded braces, so the middle segment shows that an encoded
  // placeholder is filled too. The query plays no part in the route lookup and is checked on the
  // recorded target instead.
  auto result = check("/{{target}}/%7B%7Barch%7D%7D/{{current_version}}?kind={{bundle_type}}");
  ASSERT_TRUE(result.ok()) << result.error();
  // A copy taken under the server's lock. The server records a request before answering it, so the
  // entry is there once the check has returned.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/windows/x86_64/0.1.0?kind=nsis");
  EXPECT_EQ(requests[0].headers["accept"], "application/json");
}

TEST_F(UpdaterCheckTest, AnAcceptHeaderAlreadyGivenIsKept) {
  server.serve(kManifestPath, {204, ""});
  // The header is given in lower case because header names ignore case: the updater must recognise
  // it as Accept. The server also stores names in lower case, hence the lookup of `x-till` for
  // `X-Till`.
  auto result = check(kManifestPath, {{"accept", "application/vnd.till+json"}, {"X-Till", "1"}});
  ASSERT_TRUE(result.ok()) << result.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers["accept"], "application/vnd.till+json");
  EXPECT_EQ(requests[0].headers["x-till"], "1");
}

TEST_F(UpdaterCheckTest, SilentServerIsAbandonedAfterTheStallTime) {
  // The server reads the request and then sends nothing, not even headers, so only the client's
  // stall limit can end the transfer.
  server.serve(kManifestPath, {200, "", Behaviour::Hang});
  auto result = check(kManifestPath);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kNoValidRelease);
  auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log::Level::Warn);
  // `rfind(text, 0) == 0` tests for a prefix, which leaves whatever follows the stated reason
  // open.
  EXPECT_EQ(records[0].message.rfind("update endpoint gave no usable answer: the transfer stalled: "
                                     "the server sent less than 1 byte(s) per second for 1 s",
                                     0),
            0u)
      << records[0].message;
}

TEST_F(UpdaterCheckTest, TricklingOrEndlessManifestFailsWithinBoundedTimeAndSize) {
  for (const auto& c : testing::unbounded_bodies("2 MB", 1024)) {
    SCOPED_TRACE(c.name);
    log.clear();
    server.serve(kManifestPath, c.reply);
    auto started = std::chrono::steady_clock::now();
    // Uses its own limits instead of those in `check`, so that each case ends for the reason it
    // names.
    auto result = check_url(server.url(kManifestPath), testing::kBoundedTestLimits);
    // Generous: an unbounded transfer would still be running after minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kNoValidRelease);
    auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    const std::string expected = "update endpoint gave no usable answer: " + c.reason;
    EXPECT_EQ(records[0].message.rfind(expected, 0), 0u) << records[0].message;
  }
}

TEST_F(UpdaterCheckTest, ManifestOfUpTo2MbIsReadAndOneByteMoreIsRefused) {
  // A valid manifest offering nothing newer, padded with white space.
  auto padded = [](std::size_t size) {
    // JSON allows white space after the document, so padding changes the size but not the meaning.
    // `size` must exceed the length of this text, as `resize` would otherwise cut it short.
    std::string text = R"({"version":"0.1.0","url":"https://u.example/i","signature":"c2ln"})";
    text.resize(size, ' ');
    return text;
  };
  server.serve(kManifestPath, {200, padded(kMaxManifestBytes)});
  auto at_cap = check(kManifestPath);
  ASSERT_TRUE(at_cap.ok()) << at_cap.error();
  EXPECT_FALSE(at_cap->has_value());

  log.clear();
  // One byte past the cap turns the same harmless manifest into a failure, which pins the limit as
  // inclusive.
  server.serve(kManifestPath, {200, padded(kMaxManifestBytes + 1)});
  auto over = check(kManifestPath);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), kNoValidRelease);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].message,
            "update endpoint gave no usable answer: the server sent more than 2 MB, the most "
            "this download may be");
}

TEST_F(UpdaterCheckTest, RefusedConnectionFailsTheCheck) {
  int port = 0;
  {
    TestHttpServer gone;  // a port that was just free and is closed again
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  auto result =
      check_url("http://127.0.0.1:" + std::to_string(port) + kManifestPath, HttpLimits{2s, 1s, 1});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kNoValidRelease);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].message.rfind("update endpoint gave no usable answer: ", 0), 0u);
}

// A listener that never accepts and whose queue is already full: the kernel
// drops further connection requests, so a connect attempt just waits.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 0);
    // The port was left at 0 for the kernel to choose. Reading the address back supplies the real
    // port, both for `port()` and for the connects below.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Linux still queues a connection with a backlog of 0, so several fillers are used to make
    // sure the queue is full.
    for (int i = 0; i < 3; ++i) {
      // Non-blocking, because a connect that finds the queue full would otherwise hang the
      // constructor.
      int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(filler);
    }
  }
  ~FullListener() {
    for (int filler : fillers_) ::close(filler);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(UpdaterCheckTest, ConnectionThatIsNeverAcceptedHitsTheConnectLimit) {
  // Has to stay alive until the check returns, since closing it would turn the wait into a
  // refusal.
  FullListener listener;
  auto result = check_url("http://127.0.0.1:" + std::to_string(listener.port()) + kManifestPath,
                          HttpLimits{1s, 5s, 1});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kNoValidRelease);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(
      log.records()[0].message.rfind(
          "update endpoint gave no usable answer: could not connect to the server within 1 s", 0),
      0u)
      << log.records()[0].message;
}

// Needs no server: the settings are refused while the updater is built, before any request.
TEST(UpdaterBuild, RefusesConfigurationsThatCannotWork) {
  struct Case {
    std::vector<std::string> endpoints;
    std::string key, version, error;
  };
  // Each row breaks one setting and keeps the others valid, so the error can have only one cause.
  // "0.1" lacks the patch number, so parsing runs out of input there.
  const std::vector<Case> cases = {
      {{}, kKeySetting, "0.1.0", "no update endpoint is set"},
      {{"ftp://u.example/latest.json"},
       kKeySetting,
       "0.1.0",
       "the update endpoint is not an http or https address: ftp://u.example/latest.json"},
      {{"https://u.example/latest.json"},
       "",
       "0.1.0",
       "no update public key is set"},
      {{"https://u.example/latest.json"},
       kKeySetting,
       "0.1",
       "the application version 0.1 is not a semantic version: unexpected end of input while "
       "parsing patch version number"},
  };
  for (const auto& c : cases) {
    UpdaterConfig config;
    config.endpoints = c.endpoints;
    config.public_key = c.key;
    config.current_version = c.version;
    auto updater = build_updater(config, std::make_shared<CurlHttpClient>(), nullptr,
                                 system_installer_steps());
    ASSERT_FALSE(updater.ok());
    EXPECT_EQ(updater.error(), c.error);
  }
}

}  // namespace
}  // namespace orv::core
