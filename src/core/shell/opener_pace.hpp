// The pace at which the program hands addresses to the default browser. A
// page that asks for thousands of new windows, or navigates away in a loop,
// must not start the browser thousands of times: at most a few addresses a
// minute go to the opener component, the rest are dropped, and each run of
// dropped ones (a burst) is logged once.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/host/host.hpp"
#include "core/util/result.hpp"

namespace orv::core {

struct OpenerPaceLimits {
  std::size_t opens = 5;             // at most this many addresses ...
  std::chrono::seconds per{60};      // ... in any stretch of this length
};

class PacedOpener final : public platform::Opener {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `clock` empty: the steady clock.
  explicit PacedOpener(platform::Opener& opener, OpenerPaceLimits limits = {}, Clock clock = {});

  // Opens `url` when fewer than `opens` addresses were opened in the last
  // `per`; otherwise drops it with a failure. The first one dropped after an
  // address was opened logs a warning "not opening {url} in the default
  // browser: more than {opens} addresses in {per} seconds; more are dropped
  // until the pace falls" (target orv_till_lib::shell).
  Status open_url(const std::string& url) override;

 private:
  platform::Opener& opener_;
  const OpenerPaceLimits limits_;
  const Clock clock_;
  std::mutex mutex_;
  std::deque<std::chrono::steady_clock::time_point> opened_;  // within the last `per`
  bool dropping_ = false;  // a burst is being dropped, its line written
};

}  // namespace orv::core
