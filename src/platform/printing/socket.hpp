// The thin layer of IPv4 TCP socket calls under the network printer
// transport. One implementation per OS (Winsock on Windows, BSD sockets on
// POSIX); tests drive failure paths through a fake.
//
// Every call that can fail returns the OS error code (WSAGetLastError on
// Windows, errno on POSIX); the layer also knows which codes mean what.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/util/result.hpp"
#include "core/util/unique_handle.hpp"

namespace orv::platform {

using SocketHandle = std::uint64_t;
using OsError = int;

// What a socket error code means for a printer connection.
enum class SocketCategory {
  Refused,
  Reset,
  Aborted,
  NotConnected,
  BrokenPipe,
  HostUnreachable,
  NetworkUnreachable,
  AddressNotAvailable,
  WouldBlock,
  TimedOut,
  Interrupted,
  Other,
};

enum class ConnectStart { Connected, InProgress };
enum class WaitOutcome { Writable, NotWritable, TimedOut };

class SocketLayer {
 public:
  virtual ~SocketLayer() = default;

  virtual core::Result<SocketHandle, OsError> open_tcp() = 0;
  virtual core::Result<void, OsError> set_blocking(SocketHandle socket, bool blocking) = 0;
  // Connected at once, or in progress (would block); any other outcome is the error.
  virtual core::Result<ConnectStart, OsError> connect(SocketHandle socket,
                                                      const std::array<std::uint8_t, 4>& address,
                                                      std::uint16_t port) = 0;
  // Waits until the socket is writable or shows an error.
  virtual core::Result<WaitOutcome, OsError> wait_connected(SocketHandle socket,
                                                            std::chrono::milliseconds limit) = 0;
  // The pending error (SO_ERROR); 0 when there is none.
  virtual core::Result<OsError, OsError> pending_error(SocketHandle socket) = 0;
  virtual core::Result<void, OsError> set_no_delay(SocketHandle socket) = 0;
  virtual core::Result<void, OsError> set_send_timeout(SocketHandle socket,
                                                       std::chrono::milliseconds timeout) = 0;
  virtual core::Result<void, OsError> set_receive_timeout(SocketHandle socket,
                                                          std::chrono::milliseconds timeout) = 0;
  // Bytes sent (possibly 0).
  virtual core::Result<std::size_t, OsError> send(SocketHandle socket, const std::uint8_t* data,
                                                  std::size_t size) = 0;
  // Bytes received; 0 when the peer closed.
  virtual core::Result<std::size_t, OsError> receive(SocketHandle socket, std::uint8_t* buffer,
                                                     std::size_t size) = 0;
  virtual core::Result<void, OsError> shutdown_send(SocketHandle socket) = 0;
  // True once the peer has acknowledged everything sent on the connection,
  // the end of sending included; fails where the system cannot tell.
  virtual core::Result<bool, OsError> peer_has_all(SocketHandle socket) = 0;
  // A number that changes whenever the peer acknowledges more of what was
  // sent (which way it moves is the system's); fails where the system cannot
  // tell, as by default.
  virtual core::Result<std::uint64_t, OsError> acknowledgement_mark(SocketHandle /*socket*/) {
    return core::fail(OsError{0});
  }
  virtual core::Result<void, OsError> shutdown_both(SocketHandle socket) = 0;
  virtual void close(SocketHandle socket) = 0;

  virtual SocketCategory category(OsError code) const = 0;
  // The system's text for the code, trailing white space removed.
  virtual std::string message(OsError code) const = 0;
};

// Closes a socket through the layer that opened it.
struct CloseSocket {
  SocketLayer* sockets;
  void operator()(SocketHandle socket) const { sockets->close(socket); }
};

// An open socket, closed when its owner goes out of scope.
class OwnedSocket : public core::UniqueHandle<SocketHandle, CloseSocket> {
 public:
  OwnedSocket(SocketLayer& sockets, SocketHandle socket)
      : UniqueHandle(socket, CloseSocket{&sockets}) {}
};

// The real sockets of this OS (initialised once per process where the OS
// needs it).
SocketLayer& system_sockets();

}  // namespace orv::platform
