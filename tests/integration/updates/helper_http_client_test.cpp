// The till's HTTP client on Linux: each transfer runs in the download helper
// program, started for it and gone after it. Against a local server, and with
// stand-ins for a helper that is missing, says nothing or never ends.
#include "platform/posix/updates/helper_http_client.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.hpp"
#include "support/test_http_server.hpp"
#include "support/unbounded_bodies.hpp"

namespace orv::platform {
namespace {

using namespace std::chrono_literals;
using orv::testing::TempFolder;
using orv::testing::TestHttpServer;

// Gives an empty string when the file can't be opened, so a missing download shows up as a
// mismatch with the expected body.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HelperHttpClientTest : public ::testing::Test {
 protected:
  HelperHttpClient client{ORV_FETCH_HELPER};
  TestHttpServer server;
  TempFolder dir;
};

TEST_F(HelperHttpClientTest, AGetGivesTheStatusAndTheWholeBodyAndSendsTheHeaders) {
  // Every byte value, and more than one read's worth.
  std::string body;
  // 300,000 bytes run through all 256 values 1,171 times and stay below the limit of 1 << 20,
  // which is 1,048,576.
  for (int i = 0; i < 300'000; ++i) body.push_back(static_cast<char>(i % 256));
  server.serve("/latest.json", {200, body});
  server.serve("/gone.json", {404, "not here"});

  auto got = client.get(server.url("/latest.json"), {{"X-Orvane-Device", "till-7"}}, 1 << 20);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->status, 200);
  // Compared inside EXPECT_TRUE so a failure prints the size received, not two bodies of 300,000
  // bytes.
  EXPECT_TRUE(got->body == body) << got->body.size() << " bytes came";
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].headers.at("x-orvane-device"), "till-7");

  // An HTTP error status still counts as a finished transfer: the result is ok, and judging the
  // 404 is left to the caller.
  auto gone = client.get(server.url("/gone.json"), {}, 1 << 20);
  ASSERT_TRUE(gone.ok()) << gone.error();
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(gone->body, "not here");
}

TEST_F(HelperHttpClientTest, ADownloadWritesTheFileAndGivesTheStatus) {
  const std::string body(200'000, 'i');
  server.serve("/dl/installer", {200, body});
  const std::string path = dir.file("installer");
  auto got = client.download(server.url("/dl/installer"), {}, path, 1 << 20);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, 200);
  EXPECT_TRUE(read_file(path) == body);

  // The client doesn't create missing parent folders; the failure names the path it was given.
  auto refused =
      client.download(server.url("/dl/installer"), {}, dir.file("no/such/folder/x"), 1 << 20);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "could not create the file " + dir.file("no/such/folder/x"));
}

TEST_F(HelperHttpClientTest, TheHelpersLimitsHoldAndItsTextsComeBack) {
  HelperHttpClient bounded(ORV_FETCH_HELPER, testing::kBoundedTestLimits);
  // The 256 KB given here matches the limit passed to both calls below, 256 * 1024 = 262,144
  // bytes, so change them together.
  for (const auto& c : testing::unbounded_bodies("256 KB", 256)) {
    SCOPED_TRACE(c.name);
    server.serve("/latest.json", c.reply);
    auto got = bounded.get(server.url("/latest.json"), {}, 256 * 1024);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().rfind(c.reason, 0), 0u) << got.error();
    auto downloaded = bounded.download(server.url("/latest.json"), {}, dir.file("i"), 256 * 1024);
    ASSERT_FALSE(downloaded.ok());
    EXPECT_EQ(downloaded.error().rfind(c.reason, 0), 0u) << downloaded.error();
  }
}

struct BrokenHelper {
  std::string name;
  std::string script;  // the stand-in helper's shell script; empty: no file at all
  std::string failure;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenHelper.
void PrintTo(const BrokenHelper& row, std::ostream* out) {
  *out << row.name;
}

class BrokenHelpers : public ::testing::TestWithParam<BrokenHelper> {};

TEST_P(BrokenHelpers, FailWithATextSayingWhat) {
  TempFolder dir;
  const std::string path = dir.file("orvane-till-fetch");
  if (!GetParam().script.empty()) {
    orv::testing::write_bytes(path, "#!/bin/sh\n" + GetParam().script + "\n");
    chmod(path.c_str(), 0700);
  }
  // One second to connect, one for the transfer and one more before the
  // helper is ended.
  core::HttpLimits limits{1s, 1s, 1, 1s, 1s};
  // The three seconds add up to the "within 3 s" expected in the never_ends row; changing a limit
  // changes that text.
  HelperHttpClient client(path, limits, 1s);
  const auto started = std::chrono::steady_clock::now();
  auto got = client.get("http://127.0.0.1:9/latest.json", {}, 1024);
  // Well above the 3 s allowed, for slow machines, yet far below the 60 s sleeps, so a client that
  // waited for the helper to end by itself would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  ASSERT_FALSE(got.ok());
  std::string failure = GetParam().failure;
  // 6 is the length of {path}; only its first occurrence is replaced.
  if (auto at = failure.find("{path}"); at != std::string::npos) failure.replace(at, 6, path);
  EXPECT_EQ(got.error(), failure);
}

// In cut_short the first line promises 10 body bytes and only abc follows, hence "3 of 10 bytes".
// never_ends uses exec so that sleep takes the shell's place and no child is left when the helper
// is killed. closes_and_lingers ends its output while the process is still alive, so signal 9
// there comes from the client, whereas in killed the script sends it to itself. The row names
// become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHelpers,
    ::testing::Values(
        BrokenHelper{"missing", "",
                     "could not start the download helper {path}: No such file or directory"},
        BrokenHelper{"silent", "exit 0",
                     "the download helper ended without an answer (exit code 0)"},
        BrokenHelper{"killed", "kill -9 $$",
                     "the download helper ended without an answer (signal 9)"},
        BrokenHelper{"garbled", "echo 'not json'",
                     "the download helper's answer could not be read"},
        BrokenHelper{"cut_short", "printf '{\"status\":200,\"body_bytes\":10}\\nabc'",
                     "the download helper's answer was cut short: 3 of 10 bytes"},
        BrokenHelper{"never_ends", "exec sleep 60",
                     "the download helper did not finish within 3 s"},
        // Closes its end of the connection, answers nothing and lives on.
        BrokenHelper{"closes_and_lingers", "exec 0<&- 1>&-; sleep 60",
                     "the download helper ended without an answer (signal 9)"}),
    [](const ::testing::TestParamInfo<BrokenHelper>& row) { return row.param.name; });

}  // namespace
}  // namespace orv::platform

namespace orv::platform {
namespace {

// Goes through three states in order: neither file, only the libexec one, then both. The libexec
// file is left in place for the last step, which is what proves that the one beside the program
// wins.
TEST(FetchHelperPath, IsBesideTheProgramElseInItsLibexecFolder) {
  TempFolder root;
  const std::string program = root.file("bin/orvane-till");
  const std::string beside = root.file("bin/orvane-till-fetch");
  // Paths are compared as text, so the expected one keeps its "bin/.." part; bin must exist for it
  // to resolve.
  const std::string installed = root.file("bin/../libexec/orvane-till/orvane-till-fetch");
  std::filesystem::create_directories(root.path() / "bin");
  std::filesystem::create_directories(root.path() / "libexec/orvane-till");
  // Neither there: where the build puts it, for the failure to name.
  EXPECT_EQ(fetch_helper_path(program), beside);
  orv::testing::write_bytes(installed, "#!/bin/sh\n");
  chmod(installed.c_str(), 0700);
  EXPECT_EQ(fetch_helper_path(program), installed);
  orv::testing::write_bytes(beside, "#!/bin/sh\n");
  chmod(beside.c_str(), 0700);
  EXPECT_EQ(fetch_helper_path(program), beside);
}

}  // namespace
}  // namespace orv::platform
