// Bodies that would hold an unbounded transfer: a trickle, an endless fast
// stream, and a stream just fast enough to pass the stall check, each with
// the reason the client gives for ending it under kBoundedTestLimits.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/updates/http_client.hpp"
#include "support/test_http_server.hpp"

namespace orv::testing {

// 2 s to connect, a stall below 100 bytes a second for 1 s, 4 s for a whole
// transfer: small limits that keep these tests short. The whole transfer gets
// well over the stall time, as a client may see a stall only a second or so
// after it began (libcurl measures its speed once a second), and a trickle
// must end as a stall, not by the time limit.
inline const core::HttpLimits kBoundedTestLimits{std::chrono::seconds(2), std::chrono::seconds(1),
                                                 100, std::chrono::seconds(4),
                                                 std::chrono::seconds(4)};

struct UnboundedBody {
  const char* name;
  TestHttpServer::Reply reply;
  std::string reason;  // how the client's failure text begins
};

// `cap_text` is how the client writes the size cap of the transfer ("2 MB");
// the steady stream sends well under the cap within the time limit.
inline std::vector<UnboundedBody> unbounded_bodies(const std::string& cap_text,
                                                   std::size_t steady_piece) {
  using std::chrono::milliseconds;
  return {
      {"one byte every 100 ms", TestHttpServer::stream(1, milliseconds(100)),
       "the transfer stalled: the server sent less than 100 byte(s) per second for 1 s"},
      {"fast and without end", TestHttpServer::stream(64 * 1024, milliseconds(0)),
       "the server sent more than " + cap_text + ", the most this download may be"},
      {"fast enough, but for longer than the time limit",
       TestHttpServer::stream(steady_piece, milliseconds(20)),
       "the transfer took longer than its limit of 4 s"},
  };
}

}  // namespace orv::testing
