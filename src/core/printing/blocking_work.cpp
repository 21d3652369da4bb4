#include "core/printing/blocking_work.hpp"

#include <atomic>
#include <memory>
#include <utility>

namespace orv::core {
namespace {

// Settles who reports: the work when it starts, or whoever finds it will not.
// If the pool destroys the work unrun, the last owner of this goes away
// unsettled and reports the cancellation.
class StartOnce {
 public:
  explicit StartOnce(std::function<void(std::string)> failed) : failed_(std::move(failed)) {}
  StartOnce(const StartOnce&) = delete;
  StartOnce& operator=(const StartOnce&) = delete;
  ~StartOnce() { report("the job was cancelled before it ran"); }

  bool claim() { return !settled_.exchange(true); }
  void report(std::string why) {
    if (claim()) failed_(std::move(why));
  }

 private:
  std::function<void(std::string)> failed_;
  std::atomic<bool> settled_{false};
};

}  // namespace

void spawn_or_report(const BlockingSpawner& spawn, std::function<void()> work,
                     std::function<void(std::string)> failed) {
  auto once = std::make_shared<StartOnce>(std::move(failed));
  if (!spawn) {
    once->report("no worker thread is available for the job");
    return;
  }
  try {
    spawn([once, work = std::move(work)]() {
      if (once->claim()) work();
    });
  } catch (const std::exception& error) {
    once->report(std::string("the job could not be started: ") + error.what());
  } catch (...) {
    once->report("the job could not be started");
  }
}

PrintReply reply_or_io(Result<PrintReply, std::string> outcome) {
  if (outcome) return std::move(*outcome);
  return reply_failure("io", std::move(outcome.error()));
}

}  // namespace orv::core
