// Keeps an HTTP transfer inside its HttpLimits for a client that waits on
// the server one blocking call at a time (WinHTTP): a deadline for the whole
// transfer, the connect limit within it, and a stall check over windows of
// `stall_time`. Also the sentences every client uses for a transfer it ends
// itself, so both OS builds report the same limits in the same words.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/util/result.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::core {

// "2 MB", "64 KB" or "1000 bytes": a size cap as people read it.
std::string size_text(std::uint64_t bytes);

// "the server sent more than {size}, the most this download may be"
std::string too_large_text(std::uint64_t max_bytes);
// "could not connect to the server within {n} s"
std::string connect_limit_text(std::chrono::seconds limit);
// "the transfer took longer than its limit of {n} s"
std::string time_limit_text(std::chrono::seconds limit);
// "the transfer stalled: the server sent less than {rate} byte(s) per second for {n} s"
std::string stall_text(const HttpLimits& limits);

class TransferPace {
 public:
  using Clock = std::chrono::steady_clock;

  TransferPace(const HttpLimits& limits, std::chrono::seconds time_limit, Clock::time_point start);

  // The longest the connection may take to open: the connect limit, cut
  // short by the deadline. At least 1 ms (a zero wait means "for ever" to
  // the calls that take it).
  std::chrono::milliseconds connect_wait(Clock::time_point now) const;
  // The longest the next wait for the server may last: never past the
  // deadline, and never longer than the stall time, since that long without
  // a single byte is a stall at any rate. At least 1 ms.
  std::chrono::milliseconds next_wait(Clock::time_point now) const;

  // Counts `bytes` that came at `now`; fails once the transfer is past its
  // deadline, or when a whole stall window brought fewer bytes than the
  // stall rate asks for.
  Status received(std::uint64_t bytes, Clock::time_point now);

  // Why a wait given by next_wait ran out at `now`: the time limit when the
  // deadline has come, else a stall.
  std::string wait_ran_out(Clock::time_point now) const;
  // Why a connect wait that began at `started` ran out: the connect limit,
  // unless the deadline cut that wait short.
  std::string connect_ran_out(Clock::time_point started) const;

 private:
  bool past_deadline(Clock::time_point now) const;

  HttpLimits limits_;
  std::chrono::seconds time_limit_;
  Clock::time_point deadline_;
  Clock::time_point window_start_;
  std::uint64_t window_bytes_ = 0;
};

}  // namespace orv::core
