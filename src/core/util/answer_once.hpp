// Settles an outcome that several parties may race to give, exactly once.
//
// A page call, a job handed to a pool or a reply passed between threads must
// be answered once: not twice when two paths both think they finish it, and
// not never when the work is dropped unrun (a pool shutting down) or the code
// holding it loses it. Shared by everyone who may answer, an AnswerOnce
// delivers the first answer, ignores the later ones, and delivers a fallback
// answer when its last owner lets go of it unanswered.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace orv::core {

template <typename Answer>
class AnswerOnce {
 public:
  using Deliver = std::function<void(Answer)>;

  // `unanswered` is what `deliver` gets if nobody answers or claims.
  AnswerOnce(Deliver deliver, Answer unanswered)
      : deliver_(std::move(deliver)), unanswered_(std::move(unanswered)) {}
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;
  ~AnswerOnce() { answer(std::move(unanswered_)); }

  // Takes the right to answer without delivering anything: true for the
  // first caller of claim or answer, who then answers by other means (for
  // example by running the work that will report itself).
  bool claim() noexcept { return !settled_.exchange(true); }

  // Delivers `value` unless an answer was given or claimed before; true when
  // this call delivered it. Whoever receives the answer is at the far end of
  // the program (a page, a caller's callback): if it throws, nobody is left
  // to tell, so the exception ends here.
  bool answer(Answer value) noexcept {
    if (!claim()) return false;
    if (!deliver_) return true;
    try {
      deliver_(std::move(value));
    } catch (...) {
    }
    return true;
  }

  bool settled() const noexcept { return settled_.load(); }

 private:
  Deliver deliver_;
  Answer unanswered_;
  std::atomic<bool> settled_{false};
};

}  // namespace orv::core
