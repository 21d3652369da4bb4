// A scripted socket layer: each call can be told to fail with a code, sends
// take what the script allows, and every handle opened is tracked so tests
// see whether it was closed. Codes are Winsock numbers on every OS, with the
// categories the Windows layer gives them (its full table is tested with the
// Windows build); any other code is Other.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/printing/net_print.hpp"

namespace orv::testing {

class FakeSocketLayer final : public platform::SocketLayer {
 public:
  using OsError = platform::OsError;

  std::optional<OsError> open_error, non_blocking_error, blocking_error, connect_error,
      wait_error, pending_error_call_error, no_delay_error, send_timeout_error,
      receive_timeout_error, shutdown_error;
  platform::ConnectStart connect_start = platform::ConnectStart::InProgress;
  platform::WaitOutcome wait_outcome = platform::WaitOutcome::Writable;
  OsError pending = 0;
  // Pending errors handed out one per call before `pending` applies.
  std::deque<OsError> pending_script;
  // peer_has_all says false this many times, then true; or fails with the error.
  int unacknowledged_checks = 0;
  std::optional<OsError> acknowledged_error;
  // acknowledgement_mark moves on this many times (the printer takes more
  // bytes each time it is asked), then stays; without any it fails, as where
  // the system cannot tell.
  std::optional<int> moving_marks;
  // Each send takes the next entry: a count accepted (capped by the size) or
  // an error; when the script runs out a send takes everything.
  struct SendStep {
    std::optional<std::size_t> accepted;
    std::optional<OsError> error;
  };
  std::deque<SendStep> send_script;
  // Each receive takes the next entry: bytes given, 0 for closed, or an error;
  // when the script runs out a receive reports closed.
  std::deque<SendStep> receive_script;

  // What happened.
  std::vector<std::uint8_t> sent;
  std::vector<std::string> calls;
  std::set<platform::SocketHandle> open;
  int closes = 0;

  core::Result<platform::SocketHandle, OsError> open_tcp() override {
    calls.push_back("open");
    if (open_error) return core::fail(*open_error);
    const auto handle = next_++;
    open.insert(handle);
    return handle;
  }
  core::Result<void, OsError> set_blocking(platform::SocketHandle, bool blocking) override {
    calls.push_back(blocking ? "blocking" : "non_blocking");
    auto& error = blocking ? blocking_error : non_blocking_error;
    if (error) return core::fail(*error);
    return {};
  }
  core::Result<platform::ConnectStart, OsError> connect(platform::SocketHandle,
                                                        const std::array<std::uint8_t, 4>&,
                                                        std::uint16_t) override {
    calls.push_back("connect");
    if (connect_error) return core::fail(*connect_error);
    return connect_start;
  }
  core::Result<platform::WaitOutcome, OsError> wait_connected(
      platform::SocketHandle, std::chrono::milliseconds limit) override {
    calls.push_back("wait " + std::to_string(limit.count()));
    if (wait_error) return core::fail(*wait_error);
    return wait_outcome;
  }
  core::Result<OsError, OsError> pending_error(platform::SocketHandle) override {
    calls.push_back("so_error");
    if (pending_error_call_error) return core::fail(*pending_error_call_error);
    if (!pending_script.empty()) {
      const OsError next = pending_script.front();
      pending_script.pop_front();
      return next;
    }
    return pending;
  }
  core::Result<void, OsError> set_no_delay(platform::SocketHandle) override {
    calls.push_back("no_delay");
    if (no_delay_error) return core::fail(*no_delay_error);
    return {};
  }
  core::Result<void, OsError> set_send_timeout(platform::SocketHandle,
                                               std::chrono::milliseconds timeout) override {
    calls.push_back("send_timeout " + std::to_string(timeout.count()));
    if (send_timeout_error) return core::fail(*send_timeout_error);
    return {};
  }
  core::Result<void, OsError> set_receive_timeout(platform::SocketHandle,
                                                  std::chrono::milliseconds timeout) override {
    receive_timeouts.push_back(timeout);
    if (receive_timeout_error) return core::fail(*receive_timeout_error);
    return {};
  }
  core::Result<std::size_t, OsError> send(platform::SocketHandle, const std::uint8_t* data,
                                          std::size_t size) override {
    ++sends;
    std::size_t accepted = size;
    if (!send_script.empty()) {
      auto step = send_script.front();
      send_script.pop_front();
      if (step.error) return core::fail(*step.error);
      accepted = std::min(size, *step.accepted);
    }
    sent.insert(sent.end(), data, data + accepted);
    return accepted;
  }
  core::Result<std::size_t, OsError> receive(platform::SocketHandle, std::uint8_t*,
                                             std::size_t size) override {
    ++receives;
    if (receive_script.empty()) return std::size_t{0};
    auto step = receive_script.front();
    receive_script.pop_front();
    if (step.error) return core::fail(*step.error);
    return std::min(size, *step.accepted);
  }
  core::Result<void, OsError> shutdown_send(platform::SocketHandle) override {
    calls.push_back("shutdown_send");
    if (shutdown_error) return core::fail(*shutdown_error);
    return {};
  }
  core::Result<bool, OsError> peer_has_all(platform::SocketHandle) override {
    ++acknowledgement_checks;
    if (acknowledged_error) return core::fail(*acknowledged_error);
    if (unacknowledged_checks > 0) {
      --unacknowledged_checks;
      return false;
    }
    return true;
  }
  core::Result<std::uint64_t, OsError> acknowledgement_mark(platform::SocketHandle) override {
    if (!moving_marks) return core::fail(OsError{10045});
    if (*moving_marks > 0) {
      --*moving_marks;
      ++mark_;
    }
    return mark_;
  }
  core::Result<void, OsError> shutdown_both(platform::SocketHandle) override {
    calls.push_back("shutdown_both");
    if (shutdown_error) return core::fail(*shutdown_error);
    return {};
  }
  void close(platform::SocketHandle socket) override {
    calls.push_back("close");
    ++closes;
    open.erase(socket);
  }
  platform::SocketCategory category(OsError code) const override {
    using platform::SocketCategory;
    static const std::map<OsError, SocketCategory> categories = {
        {10004, SocketCategory::Interrupted},  // WSAEINTR
        {10035, SocketCategory::WouldBlock},   // WSAEWOULDBLOCK
        {10053, SocketCategory::Aborted},      // WSAECONNABORTED
        {10054, SocketCategory::Reset},        // WSAECONNRESET
        {10057, SocketCategory::NotConnected}, // WSAENOTCONN
        {10060, SocketCategory::TimedOut},     // WSAETIMEDOUT
        {10061, SocketCategory::Refused},      // WSAECONNREFUSED
        {10065, SocketCategory::HostUnreachable},  // WSAEHOSTUNREACH
    };
    const auto found = categories.find(code);
    return found == categories.end() ? SocketCategory::Other : found->second;
  }
  std::string message(OsError code) const override { return "message " + std::to_string(code); }

  int sends = 0;
  int receives = 0;
  int acknowledgement_checks = 0;
  std::vector<std::chrono::milliseconds> receive_timeouts;

 private:
  std::uint64_t mark_ = 0;
  platform::SocketHandle next_ = 100;
};

}  // namespace orv::testing
