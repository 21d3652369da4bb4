// Winsock under the network printer transport.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "platform/printing/socket.hpp"
#include "platform/windows/printing/socket_errors_windows.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

using core::fail;

// The handle is the SOCKET value itself; open_tcp makes the opposite cast.
SOCKET socket_of(SocketHandle handle) { return static_cast<SOCKET>(handle); }

// SIO_TCP_INFO with TCP_INFO_v0 (Windows 10 1703 and later). The MinGW-w64
// headers declare them only for newer target versions; the layout is fixed
// by the system; the connection state and the byte counts are read here.
constexpr DWORD kSioTcpInfo = _WSAIORW(IOC_VENDOR, 39);
// WSAIoctl fills this by memory layout, so unread fields must keep their order and width too:
// bytes_in_flight sits at byte 28 and bytes_out at byte 48.
struct TcpInfoV0 {
  int state;  // TCPSTATE
  ULONG mss;
  ULONG64 connection_time_ms;
  BOOLEAN timestamps_enabled;
  ULONG rtt_us;
  ULONG min_rtt_us;
  ULONG bytes_in_flight;
  ULONG cwnd;
  ULONG snd_wnd;
  ULONG rcv_wnd;
  ULONG rcv_buf;
  ULONG64 bytes_out;
  ULONG64 bytes_in;
  ULONG bytes_reordered;
  ULONG bytes_retrans;
  ULONG fast_retrans;
  ULONG dup_acks_in;
  ULONG timeout_episodes;
  UCHAR syn_retrans;
};
constexpr int kTcpStateClosed = 0;
constexpr int kTcpStateFinWait2 = 6;
constexpr int kTcpStateTimeWait = 10;

// The connection's TCP facts (SIO_TCP_INFO, version 0); fails where the
// system has no such control code.
core::Result<TcpInfoV0, OsError> tcp_info(SocketHandle socket) {
  // The input value selects the structure version, and 0 must go with TcpInfoV0.
  DWORD version = 0;
  TcpInfoV0 info{};
  DWORD returned = 0;
  if (::WSAIoctl(socket_of(socket), kSioTcpInfo, &version, sizeof version, &info, sizeof info,
                 &returned, nullptr, nullptr) == SOCKET_ERROR) {
    return core::fail(static_cast<OsError>(::WSAGetLastError()));
  }
  return info;
}

// Callers make the Winsock call inside the argument, so no other call can replace the thread's
// error code before it is read here.
core::Result<void, OsError> check(int rc) {
  if (rc == SOCKET_ERROR) return fail(static_cast<OsError>(::WSAGetLastError()));
  return {};
}

// Winsock must be started once per process before the first socket.
void start_winsock() {
  static std::once_flag once;
  // Other threads wait here until the first has finished, so none reaches ::socket during the
  // start.
  std::call_once(once, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// Holds no data of its own; each operation works on the handle it is given, so one instance serves
// all connections. A connect with a time limit uses set_blocking(false), connect, wait_connected
// and then pending_error. For an orderly end, shutdown_send comes before peer_has_all, and close
// releases the handle last.
class WinsockSockets final : public SocketLayer {
 public:
  core::Result<SocketHandle, OsError> open_tcp() override {
    start_winsock();
    // IPv4 only, matching the four address bytes that connect takes.
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return fail(static_cast<OsError>(::WSAGetLastError()));
    return static_cast<SocketHandle>(s);
  }

  core::Result<void, OsError> set_blocking(SocketHandle socket, bool blocking) override {
    // FIONBIO asks the opposite question: a nonzero value turns blocking off.
    u_long non_blocking = blocking ? 0 : 1;
    return check(::ioctlsocket(socket_of(socket), FIONBIO, &non_blocking));
  }

  core::Result<ConnectStart, OsError> connect(SocketHandle socket,
                                              const std::array<std::uint8_t, 4>& address,
                                              std::uint16_t port) override {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    // The port goes out high byte first: 9100 is 0x238C, stored as the bytes 23 8C.
    peer.sin_port = htons(port);
    // The four bytes are already in network order, first octet first, so they are copied without a
    // swap.
    std::memcpy(&peer.sin_addr.s_addr, address.data(), 4);
    if (::connect(socket_of(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
      return ConnectStart::Connected;
    }
    const int error = ::WSAGetLastError();
    // Winsock's answer for a non-blocking connect that is under way; wait_connected then waits for
    // the outcome.
    if (error == WSAEWOULDBLOCK) return ConnectStart::InProgress;
    return fail(static_cast<OsError>(error));
  }

  core::Result<WaitOutcome, OsError> wait_connected(SocketHandle socket,
                                                    std::chrono::milliseconds limit) override {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket_of(socket), &writable);
    // Winsock reports a failed connect in the exception set, not in the writable one. Without this
    // set a refused connection would look like a time-out.
    FD_SET(socket_of(socket), &failed);
    timeval tv{};
    // Splits the limit into seconds and microseconds: 2500 ms gives 2 and 500000.
    tv.tv_sec = static_cast<long>(limit.count() / 1000);
    tv.tv_usec = static_cast<long>((limit.count() % 1000) * 1000);
    // Winsock ignores the first argument, so 0 will do.
    const int rc = ::select(0, nullptr, &writable, &failed, &tv);
    if (rc == SOCKET_ERROR) return fail(static_cast<OsError>(::WSAGetLastError()));
    if (rc == 0) return WaitOutcome::TimedOut;
    // With something ready but the socket not writable, only the exception set can have fired: the
    // connect failed, and pending_error can tell why.
    return FD_ISSET(socket_of(socket), &writable) ? WaitOutcome::Writable
                                                  : WaitOutcome::NotWritable;
  }

  // Two codes are in play: the failure side says the query itself failed, while the value is the
  // socket's own pending error, 0 when there is none.
  core::Result<OsError, OsError> pending_error(SocketHandle socket) override {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(socket_of(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                     &size) == SOCKET_ERROR) {
      return fail(static_cast<OsError>(::WSAGetLastError()));
    }
    return static_cast<OsError>(error);
  }

  core::Result<void, OsError> set_no_delay(SocketHandle socket) override {
    // Turns off Nagle's algorithm, so a small write is not held back until earlier data is
    // acknowledged.
    const BOOL on = TRUE;
    return check(::setsockopt(socket_of(socket), IPPROTO_TCP, TCP_NODELAY,
                              reinterpret_cast<const char*>(&on), sizeof on));
  }

  core::Result<void, OsError> set_send_timeout(SocketHandle socket,
                                               std::chrono::milliseconds timeout) override {
    // Windows takes this option as a DWORD of milliseconds, not as a timeval; 0 means no time
    // limit.
    const DWORD ms = static_cast<DWORD>(timeout.count());
    return check(::setsockopt(socket_of(socket), SOL_SOCKET, SO_SNDTIMEO,
                              reinterpret_cast<const char*>(&ms), sizeof ms));
  }

  core::Result<void, OsError> set_receive_timeout(SocketHandle socket,
                                                  std::chrono::milliseconds timeout) override {
    const DWORD ms = static_cast<DWORD>(timeout.count());
    return check(::setsockopt(socket_of(socket), SOL_SOCKET, SO_RCVTIMEO,
                              reinterpret_cast<const char*>(&ms), sizeof ms));
  }

  core::Result<std::size_t, OsError> send(SocketHandle socket, const std::uint8_t* data,
                                          std::size_t size) override {
    // ::send takes an int length, so a larger size is cut: of 3000000000 bytes at most 2147483647
    // are offered. The count returned can be smaller than the size asked for, and the caller must
    // send the rest.
    const int chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    const int sent = ::send(socket_of(socket), reinterpret_cast<const char*>(data), chunk, 0);
    if (sent == SOCKET_ERROR) return fail(static_cast<OsError>(::WSAGetLastError()));
    return static_cast<std::size_t>(sent);
  }

  core::Result<std::size_t, OsError> receive(SocketHandle socket, std::uint8_t* buffer,
                                             std::size_t size) override {
    const int got = ::recv(socket_of(socket), reinterpret_cast<char*>(buffer),
                           static_cast<int>(size), 0);
    if (got == SOCKET_ERROR) return fail(static_cast<OsError>(::WSAGetLastError()));
    // For a nonzero size, 0 means that the peer has closed its sending side and all its data has
    // been read.
    return static_cast<std::size_t>(got);
  }

  core::Result<void, OsError> shutdown_send(SocketHandle socket) override {
    // The end-of-stream mark follows the data already queued, and receiving stays possible.
    return check(::shutdown(socket_of(socket), SD_SEND));
  }

  core::Result<bool, OsError> peer_has_all(SocketHandle socket) override {
    // Our end of sending is acknowledged, and with it everything before it,
    // once the connection has moved past FIN_WAIT_1 or CLOSING.
    auto info = tcp_info(socket);
    if (!info) return fail(info.error());
    // Before shutdown_send an open connection is in ESTABLISHED (4), so the answer is false.
    // FIN_WAIT_1 (5) and CLOSING (8) also give false, since they still wait for the
    // acknowledgement.
    return info->state == kTcpStateFinWait2 || info->state == kTcpStateTimeWait ||
           info->state == kTcpStateClosed;
  }

  core::Result<std::uint64_t, OsError> acknowledgement_mark(SocketHandle socket) override {
    // The bytes sent and no longer in flight: they grow as the peer takes them.
    auto info = tcp_info(socket);
    if (!info) return fail(info.error());
    // With 10000 bytes sent and 2500 in flight the mark is 7500.
    return static_cast<std::uint64_t>(info->bytes_out - info->bytes_in_flight);
  }

  core::Result<void, OsError> shutdown_both(SocketHandle socket) override {
    // Stops both directions but keeps the handle, which close must still release.
    return check(::shutdown(socket_of(socket), SD_BOTH));
  }

  void close(SocketHandle socket) override { ::closesocket(socket_of(socket)); }

  SocketCategory category(OsError code) const override {
    return windows_socket_category(code);
  }

  std::string message(OsError code) const override {
    std::string message = system_message(static_cast<std::uint32_t>(code));
    // The system has no text for some codes; say so rather than print nothing.
    if (message.empty()) message = "Unknown error";
    return message;
  }
};

}  // namespace

// Built on first use, and safely so when several threads arrive together; callers share it and
// must not delete it.
SocketLayer& system_sockets() {
  static WinsockSockets sockets;
  return sockets;
}

}  // namespace orv::platform
