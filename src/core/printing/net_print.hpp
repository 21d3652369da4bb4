// Raw TCP printing to a network receipt printer: connect within 4 s, send the
// job unchanged (7 s per send call), shut down sending, discard replies for
// 600 ms, close. Every socket is closed on every path.
//
// A job is delivered when the whole job was sent and, after the sending side
// was shut down, the printer either closed its side in order having
// acknowledged the whole job, or kept the connection open (silent or
// talking) until the drain ended. A reset or other
// error while shutting down or draining fails the job with `io` and the
// system's words for it: the printer dropped the connection with the job
// possibly unread. A printer that resets only after the drain, or never
// reads while the socket buffers take the whole job, is beyond what the
// sender can see.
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
                                                 const Bytes& bytes);
Result<void, NetFailure> send_to_network_printer(const NetworkDestination& destination,
                                                 const Bytes& bytes);

Result<void, NetFailure> probe_network_printer(platform::SocketLayer& sockets,
                                               const NetworkDestination& destination);
Result<void, NetFailure> probe_network_printer(const NetworkDestination& destination);

}  // namespace orv::core
