#include "core/printing/blocking_work.hpp"

#include <memory>
#include <utility>

#include "core/util/answer_once.hpp"

namespace orv::core {

void spawn_or_report(const BlockingSpawner& spawn, std::function<void()> work,
                     std::function<void(std::string)> failed) {
  // Settles who reports: the work when it starts, or whoever finds it will
  // not. If the pool destroys the work unrun, the last owner goes away
  // unsettled and reports the cancellation.
  auto once = std::make_shared<AnswerOnce<std::string>>(std::move(failed),
                                                        "the job was cancelled before it ran");
  if (!spawn) {
    once->answer("no worker thread is available for the job");
    return;
  }
  try {
    spawn([once, work = std::move(work)]() {
      if (once->claim()) work();
    });
  } catch (const std::exception& error) {
    once->answer(std::string("the job could not be started: ") + error.what());
  } catch (...) {
    once->answer("the job could not be started");
  }
}

PrintReply reply_or_io(Result<PrintReply, std::string> outcome) {
  if (outcome) return std::move(*outcome);
  return reply_failure("io", std::move(outcome.error()));
}

}  // namespace orv::core
