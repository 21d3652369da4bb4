/*
 * Turns the transfer limits into wait times and verdicts; the caller passes in the current time,
 * and nothing here reads a clock or blocks. A caller asks for a wait, blocks that long, then
 * reports the bytes to received or asks for the text that explains the time-out. The deadline is
 * fixed at construction, while the stall window moves only in received.
 */
#include "platform/updates/transfer_pace.hpp"

#include <algorithm>

namespace orv::core {

namespace {

using std::chrono::milliseconds;

// A wait that ends this close to the deadline ended because of it: timers
// and the system's own time-outs are not exact.
constexpr milliseconds kDeadlineSlack{100};

milliseconds at_least_1ms(milliseconds wait) {
  return std::max(wait, milliseconds(1));
}

}  // namespace

// A unit is used only when it divides the size exactly, so the text never rounds a cap: 2097152
// gives "2 MB", 1049600 gives "1025 KB", 1536 stays "1536 bytes".
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  if (bytes >= kKilo * kKilo && bytes % (kKilo * kKilo) == 0) {
    return std::to_string(bytes / (kKilo * kKilo)) + " MB";
  }
  if (bytes >= kKilo && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + " KB";
  return std::to_string(bytes) + " bytes";
}

std::string too_large_text(std::uint64_t max_bytes) {
  return "the server sent more than " + size_text(max_bytes) + ", the most this download may be";
}

std::string connect_limit_text(std::chrono::seconds limit) {
  return "could not connect to the server within " + std::to_string(limit.count()) + " s";
}

std::string time_limit_text(std::chrono::seconds limit) {
  return "the transfer took longer than its limit of " + std::to_string(limit.count()) + " s";
}

std::string stall_text(const HttpLimits& limits) {
  return "the transfer stalled: the server sent less than " +
         std::to_string(limits.stall_bytes_per_second) + " byte(s) per second for " +
         std::to_string(limits.stall_time.count()) + " s";
}

TransferPace::TransferPace(const HttpLimits& limits, std::chrono::seconds time_limit,
                           Clock::time_point start)
    : limits_(limits),
      time_limit_(time_limit),
      deadline_(start + time_limit),
      window_start_(start) {}

// Past the deadline the time left is negative, and the 1 ms floor replaces it.
milliseconds TransferPace::connect_wait(Clock::time_point now) const {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - now);
  return at_least_1ms(std::min<milliseconds>(limits_.connect_timeout, left));
}

milliseconds TransferPace::next_wait(Clock::time_point now) const {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - now);
  return at_least_1ms(std::min<milliseconds>(limits_.stall_time, left));
}

Status TransferPace::received(std::uint64_t bytes, Clock::time_point now) {
  // Checked before the bytes count, so even data that arrives too late fails the transfer.
  if (past_deadline(now)) return fail(time_limit_text(time_limit_));
  window_bytes_ += bytes;
  if (now - window_start_ < limits_.stall_time) return {};
  // One whole window has passed: it must have brought the stall rate.
  const auto wanted = static_cast<std::uint64_t>(std::max(0L, limits_.stall_bytes_per_second)) *
                      static_cast<std::uint64_t>(limits_.stall_time.count());
  // With the defaults a window needs 1024 * 60 = 61440 bytes, however far past 60 s this call
  // comes. A rate of zero or below makes the need 0, which turns this check off.
  if (window_bytes_ < wanted) return fail(stall_text(limits_));
  window_start_ = now;
  window_bytes_ = 0;
  return {};
}

std::string TransferPace::wait_ran_out(Clock::time_point now) const {
  return past_deadline(now) ? time_limit_text(time_limit_) : stall_text(limits_);
}

// With a 120 s deadline and a 30 s connect limit, a connect begun at 80 s blames the connect
// limit, one begun at 100 s the time limit.
std::string TransferPace::connect_ran_out(Clock::time_point started) const {
  return started + limits_.connect_timeout <= deadline_
             ? connect_limit_text(limits_.connect_timeout)
             : time_limit_text(time_limit_);
}

// A 120 s limit counts as reached from 119.9 s on.
bool TransferPace::past_deadline(Clock::time_point now) const {
  return now + kDeadlineSlack >= deadline_;
}

}  // namespace orv::core
