#include "core/printing/net_print.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <thread>

namespace orv::core {
namespace {

using platform::OwnedSocket;
using platform::SocketCategory;
using platform::SocketHandle;
using platform::SocketLayer;

constexpr std::size_t kMaxSendChunk = 2'147'483'647;

SocketFailure os_failure(const SocketLayer& sockets, platform::OsError code) {
  return SocketFailure{sockets.category(code),
                       sockets.message(code) + " (os error " + std::to_string(code) + ")"};
}

}  // namespace

NetFailure delivery_failure(const SocketFailure& failure, const NetworkDestination& destination) {
  return {NetFailure::Kind::Io, format_address(destination) + ": " + failure.text};
}

Result<OwnedSocket, SocketFailure> connect_with_limit(SocketLayer& sockets,
                                                      const NetworkDestination& destination,
                                                      std::chrono::milliseconds limit) {
  auto opened = sockets.open_tcp();
  if (!opened) return fail(os_failure(sockets, opened.error()));
  OwnedSocket owned(sockets, *opened);  // closed on every failure below
  const SocketHandle socket = owned.get();

  if (auto non_blocking = sockets.set_blocking(socket, false); !non_blocking) {
    return fail(os_failure(sockets, non_blocking.error()));
  }
  auto started = sockets.connect(socket, destination.address.octets, destination.port);
  if (auto blocking = sockets.set_blocking(socket, true); !blocking) {
    return fail(os_failure(sockets, blocking.error()));
  }
  if (!started) return fail(os_failure(sockets, started.error()));
  if (*started == platform::ConnectStart::Connected) return owned;

  auto waited = sockets.wait_connected(socket, limit);
  if (!waited) return fail(os_failure(sockets, waited.error()));
  switch (*waited) {
    case platform::WaitOutcome::TimedOut:
      return fail(SocketFailure{SocketCategory::TimedOut, "connection timed out"});
    case platform::WaitOutcome::Writable:
      return owned;
    case platform::WaitOutcome::NotWritable: {
      auto pending = sockets.pending_error(socket);
      if (!pending) return fail(os_failure(sockets, pending.error()));
      if (*pending != 0) return fail(os_failure(sockets, *pending));
      return owned;
    }
  }
  return owned;
}

NetFailure classify_socket_failure(const SocketFailure& failure,
                                   const NetworkDestination& destination) {
  const std::string address = format_address(destination);
  switch (failure.category) {
    case SocketCategory::Refused:
      return {NetFailure::Kind::Offline,
              address + " refused the connection (is it a printer on port " +
                  std::to_string(destination.port) + "?)"};
    case SocketCategory::Reset:
    case SocketCategory::Aborted:
    case SocketCategory::NotConnected:
    case SocketCategory::BrokenPipe:
      return {NetFailure::Kind::Offline, address + " closed the connection"};
    case SocketCategory::HostUnreachable:
    case SocketCategory::NetworkUnreachable:
    case SocketCategory::AddressNotAvailable:
      return {NetFailure::Kind::Offline, address + " can't be reached from this PC"};
    case SocketCategory::WouldBlock:
    case SocketCategory::TimedOut:
      return {NetFailure::Kind::Timeout, kTimeoutText};
    case SocketCategory::Interrupted:
    case SocketCategory::Other:
      break;
  }
  return delivery_failure(failure, destination);
}

namespace {

// The connection's pending error, or the error of asking for it; 0 for none.
platform::OsError pending_or_own_error(SocketLayer& sockets, SocketHandle socket) {
  auto pending = sockets.pending_error(socket);
  return pending ? *pending : pending.error();
}

using Clock = std::chrono::steady_clock;

// After the printer's orderly close, the job counts as taken once the printer
// has acknowledged all of it. A printer that closed before the job reached
// it answers the job with a reset instead, which shows as the connection's
// pending error. Where the system cannot tell what was acknowledged, the
// close is taken as it stands.
Result<void, NetFailure> confirm_taken(SocketLayer& sockets, SocketHandle socket,
                                       const NetworkDestination& destination,
                                       Clock::time_point deadline) {
  for (;;) {
    // Acknowledged first, the error after: a reset can make the system count
    // nothing as unacknowledged, and must not pass for the job taken.
    auto has_all = sockets.peer_has_all(socket);
    if (const platform::OsError error = pending_or_own_error(sockets, socket); error != 0) {
      return fail(delivery_failure(os_failure(sockets, error), destination));
    }
    if (!has_all || *has_all) return {};
    if (Clock::now() >= deadline) {
      return fail(classify_socket_failure({SocketCategory::NotConnected, {}}, destination));
    }
    std::this_thread::sleep_for(kAcknowledgementPoll);
  }
}

NetFailure not_taken() { return {NetFailure::Kind::Timeout, kNotTakenText}; }

// How often the wait for the rest of a job looks again, reading (and
// throwing away) what the printer says in between.
constexpr std::chrono::milliseconds kAcknowledgementLook{20};

// After the drain, with the line still open: the job counts as taken once
// the printer has acknowledged all of it. It may go on taking bytes for as
// long as it keeps taking some (within the limits); a reset, or the printer
// ending its side, before then means the rest never reached it. Where the
// system cannot tell what was acknowledged, the job is taken as it stands.
Result<void, NetFailure> wait_until_taken(SocketLayer& sockets, SocketHandle socket,
                                          const NetworkDestination& destination,
                                          const JobLimits& limits) {
  const auto start = Clock::now();
  const auto last_chance = start + limits.acknowledgement_limit;
  auto stalled_at = start + limits.acknowledgement_stall;
  auto mark = sockets.acknowledgement_mark(socket);
  bool peer_closed = false;
  std::array<std::uint8_t, kDrainBufferSize> buffer{};
  for (;;) {
    // Acknowledged first, the error after (as when the printer closes).
    auto has_all = sockets.peer_has_all(socket);
    if (!has_all) return {};
    if (const platform::OsError error = pending_or_own_error(sockets, socket); error != 0) {
      return fail(*has_all ? delivery_failure(os_failure(sockets, error), destination)
                           : not_taken());
    }
    if (*has_all) return {};
    const auto now = Clock::now();
    if (auto moved = sockets.acknowledgement_mark(socket); moved && (!mark || *moved != *mark)) {
      mark = moved;
      stalled_at = now + limits.acknowledgement_stall;
    }
    if (now >= stalled_at || now >= last_chance) return fail(not_taken());
    if (peer_closed) {
      std::this_thread::sleep_for(kAcknowledgementPoll);
      continue;
    }
    if (!sockets.set_receive_timeout(socket, kAcknowledgementLook)) {
      std::this_thread::sleep_for(kAcknowledgementLook);
      continue;
    }
    auto received = sockets.receive(socket, buffer.data(), buffer.size());
    if (received) {
      peer_closed = *received == 0;
      continue;
    }
    const SocketCategory category = sockets.category(received.error());
    if (category == SocketCategory::Interrupted || category == SocketCategory::WouldBlock ||
        category == SocketCategory::TimedOut) {
      continue;
    }
    return fail(not_taken());
  }
}

// Reads whatever the printer says after the job and throws it away, so that
// it is not reset mid-job by unread data, until the printer closes its side
// or the drain time is over; then makes sure the printer has the whole job.
Result<void, NetFailure> drain(SocketLayer& sockets, SocketHandle socket,
                               const NetworkDestination& destination, const JobLimits& limits) {
  const auto deadline = Clock::now() + limits.drain;
  std::array<std::uint8_t, kDrainBufferSize> buffer{};
  while (true) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) break;
    auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (!sockets.set_receive_timeout(socket, left_ms)) break;
    auto received = sockets.receive(socket, buffer.data(), buffer.size());
    if (received && *received > 0) continue;  // replies are thrown away
    if (received) return confirm_taken(sockets, socket, destination, deadline);
    const SocketCategory category = sockets.category(received.error());
    if (category == SocketCategory::Interrupted) continue;
    if (category == SocketCategory::WouldBlock || category == SocketCategory::TimedOut) break;
    return fail(delivery_failure(os_failure(sockets, received.error()), destination));
  }
  return wait_until_taken(sockets, socket, destination, limits);
}

}  // namespace

Result<void, NetFailure> send_to_network_printer(SocketLayer& sockets,
                                                 const NetworkDestination& destination,
                                                 const Bytes& bytes, const JobLimits& limits) {
  auto connected = connect_with_limit(sockets, destination, limits.connect);
  if (!connected) return fail(classify_socket_failure(connected.error(), destination));
  // The owner closes the socket when this function returns, whichever way.
  const SocketHandle socket = connected->get();

  (void)sockets.set_no_delay(socket);  // a printer that refuses it still prints
  if (auto timeout = sockets.set_send_timeout(socket, limits.send_timeout); !timeout) {
    return fail(classify_socket_failure(os_failure(sockets, timeout.error()), destination));
  }

  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::size_t chunk = std::min(bytes.size() - sent, kMaxSendChunk);
    auto result = sockets.send(socket, bytes.data() + sent, chunk);
    if (!result) {
      if (sockets.category(result.error()) == SocketCategory::Interrupted) continue;
      return fail(classify_socket_failure(os_failure(sockets, result.error()), destination));
    }
    if (*result == 0) {
      return fail(classify_socket_failure(
          SocketFailure{SocketCategory::Other, "failed to write whole buffer"}, destination));
    }
    sent += *result;
  }

  // The job counts as printed only once the printer has plainly taken it:
  // it has acknowledged every byte, whether it then closes its side in order
  // or keeps the line open (silent or chattering). A reset or any other
  // error before then means it threw the job away, however much of it the
  // socket buffers had accepted.
  if (auto shut = sockets.shutdown_send(socket); !shut) {
    return fail(delivery_failure(os_failure(sockets, shut.error()), destination));
  }
  return drain(sockets, socket, destination, limits);
}

Result<void, NetFailure> send_to_network_printer(const NetworkDestination& destination,
                                                 const Bytes& bytes) {
  return send_to_network_printer(platform::system_sockets(), destination, bytes);
}

Result<void, NetFailure> probe_network_printer(SocketLayer& sockets,
                                               const NetworkDestination& destination) {
  auto connected = connect_with_limit(sockets, destination);
  if (!connected) return fail(classify_socket_failure(connected.error(), destination));
  (void)sockets.shutdown_both(connected->get());
  return {};  // the owner closes the socket
}

Result<void, NetFailure> probe_network_printer(const NetworkDestination& destination) {
  return probe_network_printer(platform::system_sockets(), destination);
}

}  // namespace orv::core

