// What the till and its download helper say to each other: a request read
// back as it was written, requests the helper refuses, and answers the till
// takes apart.
#include "platform/posix/updates/fetch_protocol.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/param_name.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;

TEST(FetchProtocol, ARequestReadsBackAsItWasWritten) {
  FetchRequest request;
  request.kind = FetchRequest::Kind::Download;
  request.url = "https://updates.example/dl/orvane-till-2.0.0?x=\"1\"";
  request.headers = {{"Accept", "application/json"}, {"X-Device", "till \u00e9 7"}};
  request.max_bytes = 300ull * 1024 * 1024 * 1024;  // past 32 bits
  request.path = "/tmp/orvane-till-update.Ab3/installer";
  request.limits = HttpLimits{7s, 11s, 513, 13s, 4000s};

  auto read = decode_fetch_request(encode_fetch_request(request));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->kind, request.kind);
  EXPECT_EQ(read->url, request.url);
  EXPECT_EQ(read->headers, request.headers);
  EXPECT_EQ(read->max_bytes, request.max_bytes);
  EXPECT_EQ(read->path, request.path);
  EXPECT_EQ(read->limits.connect_timeout, 7s);
  EXPECT_EQ(read->limits.stall_time, 11s);
  EXPECT_EQ(read->limits.stall_bytes_per_second, 513);
  EXPECT_EQ(read->limits.get_time_limit, 13s);
  EXPECT_EQ(read->limits.download_time_limit, 4000s);
}

struct RefusedRequest {
  std::string name;
  std::string text;
};

void PrintTo(const RefusedRequest& row, std::ostream* out) {
  *out << row.name;
}

class RefusedRequests : public ::testing::TestWithParam<RefusedRequest> {};

TEST_P(RefusedRequests, AreFailures) {
  EXPECT_FALSE(decode_fetch_request(GetParam().text).ok());
}

const std::string kLimits =
    R"("limits":{"connect_s":1,"stall_s":1,"stall_bytes_per_s":1,"get_s":1,"download_s":1})";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRequests,
    ::testing::Values(
        RefusedRequest{"not_json", "get http://x/"},
        RefusedRequest{
            "unknown_kind",
            R"({"kind":"put","url":"u","headers":[],"max_bytes":1,"path":"",)" + kLimits + "}"},
        RefusedRequest{"no_url",
                       R"({"kind":"get","headers":[],"max_bytes":1,"path":"",)" + kLimits + "}"},
        RefusedRequest{"header_not_a_pair",
                       R"({"kind":"get","url":"u","headers":[["a"]],"max_bytes":1,"path":"",)" +
                           kLimits + "}"},
        RefusedRequest{
            "negative_size",
            R"({"kind":"get","url":"u","headers":[],"max_bytes":-1,"path":"",)" + kLimits + "}"},
        RefusedRequest{"no_limits",
                       R"({"kind":"get","url":"u","headers":[],"max_bytes":1,"path":""})"},
        RefusedRequest{"too_long", R"({"kind":"get","url":")" + std::string(70'000, 'a') +
                                       R"(","headers":[],"max_bytes":1,"path":"",)" + kLimits +
                                       "}"}),
    orv::testing::ParamName());

TEST(FetchProtocol, AnswersCarryTheStatusAndBodyOrTheTransfersOwnFailure) {
  const std::string body("a\nb\0c", 5);
  auto got = decode_fetch_answer(encode_fetch_answer(200, body.size()) + body);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, body);

  const Result<long> failed = fail(std::string("the transfer stalled"));
  auto refused = decode_fetch_answer(encode_fetch_answer(failed, 0));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the transfer stalled");

  auto longer = decode_fetch_answer(encode_fetch_answer(200, 2) + "abc");
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error(), "the download helper's answer held 3 bytes, not the 2 it gave");
}

}  // namespace
}  // namespace orv::core
