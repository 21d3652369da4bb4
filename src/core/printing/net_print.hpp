// Raw TCP printing to a network receipt printer: connect within 4 s, send the
// job unchanged (7 s per send call), shut down sending, discard replies for
// 600 ms, close. Every socket is closed on every path.
//
// A job is delivered when the whole job was sent and, after the sending side
// was shut down, the printer acknowledged every byte of it: it closed its
// side in order having acknowledged the whole job, or it kept the
// connection open (silent or talking) and acknowledged the whole job during
// the drain or while it went on taking bytes after it. A reset or other
// error while shutting down or draining fails the job with `io` and the
// system's words for it: the printer dropped the connection with the job
// possibly unread. A printer that kept the line open but had not taken the
// whole job when it stopped taking bytes (for kSendTimeout), when it reset
// the connection, or when kAcknowledgementLimit ran out, fails with
// `timeout` and kNotTakenText. Where the system cannot tell what was
// acknowledged, a job whose drain ended with the line open counts as
// delivered. A printer that resets only after it acknowledged the job is
// beyond what the sender can see.
#pragma once

#include <chrono>
#include <string>

#include "core/printing/print_data.hpp"
#include "core/printing/print_reply.hpp"
#include "core/printing/target.hpp"
#include "platform/printing/socket.hpp"

namespace orv::core {

inline constexpr std::chrono::milliseconds kConnectLimit{4000};
inline constexpr std::chrono::milliseconds kSendTimeout{7000};
inline constexpr std::chrono::milliseconds kDrainTime{600};
inline constexpr std::size_t kDrainBufferSize = 256;
// How often a closed connection is asked whether the printer acknowledged the
// whole job (normally it has by the time it closes).
inline constexpr std::chrono::milliseconds kAcknowledgementPoll{1};
// The longest a printer that keeps taking bytes may take over the rest of a
// job after the drain (the largest job at about 9 KB/s).
inline constexpr std::chrono::milliseconds kAcknowledgementLimit{30000};

// The time limits of one job; the fixed ones unless a test shortens them.
struct JobLimits {
  std::chrono::milliseconds connect = kConnectLimit;
  std::chrono::milliseconds send_timeout = kSendTimeout;
  std::chrono::milliseconds drain = kDrainTime;
  // After the drain: how long the printer may go without taking a byte, and
  // how long it may take in all, before the job counts as not taken.
  std::chrono::milliseconds acknowledgement_stall = kSendTimeout;
  std::chrono::milliseconds acknowledgement_limit = kAcknowledgementLimit;
};

// A failed socket operation, before it is turned into a NetFailure.
struct SocketFailure {
  platform::SocketCategory category = platform::SocketCategory::Other;
  std::string text;  // "{system message} (os error {code})" or a fixed description
};

// A connected socket, in blocking mode; closed again on every failure.
Result<platform::OwnedSocket, SocketFailure> connect_with_limit(
    platform::SocketLayer& sockets, const NetworkDestination& destination,
    std::chrono::milliseconds limit = kConnectLimit);

NetFailure classify_socket_failure(const SocketFailure& failure,
                                   const NetworkDestination& destination);

// A failure after the whole job was sent, before the printer had plainly
// taken it: `Io` with "{address}: {error}", whatever the error's category.
NetFailure delivery_failure(const SocketFailure& failure, const NetworkDestination& destination);

Result<void, NetFailure> send_to_network_printer(platform::SocketLayer& sockets,
                                                 const NetworkDestination& destination,
                                                 const Bytes& bytes, const JobLimits& limits = {});
Result<void, NetFailure> send_to_network_printer(const NetworkDestination& destination,
                                                 const Bytes& bytes);

Result<void, NetFailure> probe_network_printer(platform::SocketLayer& sockets,
                                               const NetworkDestination& destination);
Result<void, NetFailure> probe_network_printer(const NetworkDestination& destination);

}  // namespace orv::core
