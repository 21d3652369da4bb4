// BSD sockets under the network printer transport.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/posix/util/error_text.hpp"
#include "platform/printing/socket.hpp"

namespace orv::platform {
namespace {

using core::fail;

// Undoes the widening cast in open_tcp, so a handle made there comes back as the same descriptor
// number.
int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

// Pass the system call directly as the argument: errno is read here, and another call in between
// could overwrite the reason for the failure.
core::Result<void, OsError> check(int rc) {
  if (rc < 0) return fail(errno);
  return {};
}

// Splits a timeout into whole seconds and the remainder in microseconds, which keeps tv_usec below
// one million: 2500 ms becomes 2 s and 500000 us. A zero timeout gives an all-zero timeval, which
// the socket options take as no limit at all.
timeval to_timeval(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return tv;
}

// Keeps no state of its own: each method works on the handle it is given. Failures carry the raw
// errno value, which category() and message() turn into something a caller can act on or show.
class PosixSockets final : public SocketLayer {
 public:
  core::Result<SocketHandle, OsError> open_tcp() override {
    // IPv4 only, to match the four address bytes that connect takes. SOCK_CLOEXEC applies from the
    // moment of creation, so a program started by another thread cannot inherit the socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return fail(errno);
    return static_cast<SocketHandle>(fd);
  }

  core::Result<void, OsError> set_blocking(SocketHandle socket, bool blocking) override {
    const int flags = ::fcntl(fd_of(socket), F_GETFL, 0);
    if (flags < 0) return fail(errno);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is changed.
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return check(::fcntl(fd_of(socket), F_SETFL, wanted));
  }

  core::Result<ConnectStart, OsError> connect(SocketHandle socket,
                                              const std::array<std::uint8_t, 4>& address,
                                              std::uint16_t port) override {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr.s_addr, address.data(), 4);
    if (::connect(fd_of(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
      return ConnectStart::Connected;
    }
    const int error = errno;
    if (error == EINPROGRESS || error == EWOULDBLOCK || error == EAGAIN) {
      return ConnectStart::InProgress;
    }
    return fail(error);
  }

  core::Result<WaitOutcome, OsError> wait_connected(SocketHandle socket,
                                                    std::chrono::milliseconds limit) override {
    // poll rather than select: descriptors above FD_SETSIZE are legal here.
    pollfd entry{fd_of(socket), POLLOUT, 0};
    // The deadline is fixed once, so a wait restarted after a signal gets only the time that is
    // left, not the full limit again.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      // Rounded up so that the wait does not end early: with 0.4 ms left, rounding down would poll
      // for 0 ms and report a time-out before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // Once the deadline has passed the remainder is clamped to 0, which checks the socket one
      // last time; a negative timeout would make poll wait without end.
      const int rc = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0) return fail(errno);
      if (rc == 0) return WaitOutcome::TimedOut;
      // An error or hang-up shows as not writable, so the caller reads SO_ERROR.
      if ((entry.revents & (POLLERR | POLLHUP)) != 0) return WaitOutcome::NotWritable;
      return (entry.revents & POLLOUT) != 0 ? WaitOutcome::Writable : WaitOutcome::NotWritable;
    }
  }

  // The success value is the socket's own error, 0 when the connection was made; the failure is
  // that of getsockopt itself. Reading SO_ERROR also clears it, so keep the answer rather than
  // asking twice.
  core::Result<OsError, OsError> pending_error(SocketHandle socket) override {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd_of(socket), SOL_SOCKET, SO_ERROR, &error, &size) < 0) return fail(errno);
    return error;
  }

  // Turns off Nagle's algorithm, so a small write goes out at once instead of waiting for earlier
  // data to be acknowledged.
  core::Result<void, OsError> set_no_delay(SocketHandle socket) override {
    const int on = 1;
    return check(::setsockopt(fd_of(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on));
  }

  core::Result<void, OsError> set_send_timeout(SocketHandle socket,
                                               std::chrono::milliseconds timeout) override {
    const timeval tv = to_timeval(timeout);
    return check(::setsockopt(fd_of(socket), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv));
  }

  // When the time runs out with nothing received, receive fails with EAGAIN, which category()
  // reports as WouldBlock.
  core::Result<void, OsError> set_receive_timeout(SocketHandle socket,
                                                  std::chrono::milliseconds timeout) override {
    const timeval tv = to_timeval(timeout);
    return check(::setsockopt(fd_of(socket), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv));
  }

  core::Result<std::size_t, OsError> send(SocketHandle socket, const std::uint8_t* data,
                                          std::size_t size) override {
    // MSG_NOSIGNAL: a printer that hangs up gives EPIPE, not a process-killing SIGPIPE.
    const auto started = std::chrono::steady_clock::now();
    const ssize_t sent = ::send(fd_of(socket), data, size, MSG_NOSIGNAL);
    if (sent < 0) return fail(errno);
    // Winsock's blocking send either takes everything or fails with a time-out;
    // Linux hands back only what fitted when SO_SNDTIMEO runs out. Report
    // that as the time-out too, so a printer that stops reading ends the job
    // after one send time-out on both systems.
    if (static_cast<std::size_t>(sent) < size) {
      timeval limit{};
      socklen_t length = sizeof limit;
      if (::getsockopt(fd_of(socket), SOL_SOCKET, SO_SNDTIMEO, &limit, &length) == 0) {
        const auto timeout = std::chrono::seconds(limit.tv_sec) +
                             std::chrono::microseconds(limit.tv_usec);
        // With a 5 s limit, 4096 of 10000 bytes taken after 5 s becomes EAGAIN, and the 4096 is
        // not reported. A short send that returns sooner, or with no limit set (zero), falls
        // through and gives its count, so the caller must go on from there.
        if (timeout.count() > 0 && std::chrono::steady_clock::now() - started >= timeout) {
          return fail(EAGAIN);
        }
      }
    }
    return static_cast<std::size_t>(sent);
  }

  core::Result<std::size_t, OsError> receive(SocketHandle socket, std::uint8_t* buffer,
                                             std::size_t size) override {
    const ssize_t got = ::recv(fd_of(socket), buffer, size, 0);
    if (got < 0) return fail(errno);
    // For a non-empty buffer, 0 means the peer has ended its sending side; it is not an error.
    return static_cast<std::size_t>(got);
  }

  // Ends sending only: data already queued still goes out, followed by the end mark, and receive
  // keeps working.
  core::Result<void, OsError> shutdown_send(SocketHandle socket) override {
    return check(::shutdown(fd_of(socket), SHUT_WR));
  }

  // True means the peer's TCP has acknowledged everything sent so far, not that the printer has
  // processed it. Asked before shutdown_send, the answer does not cover the end mark.
  core::Result<bool, OsError> peer_has_all(SocketHandle socket) override {
    // Bytes not yet acknowledged, the end-of-sending mark counted as one.
    int unacknowledged = 0;
    if (::ioctl(fd_of(socket), SIOCOUTQ, &unacknowledged) < 0) return fail(errno);
    return unacknowledged == 0;
  }

  // Only the difference between two readings tells anything: 12000 and then 9000, with nothing
  // sent in between, means 3000 bytes were acknowledged. A new send raises the value again.
  core::Result<std::uint64_t, OsError> acknowledgement_mark(SocketHandle socket) override {
    // The bytes not yet acknowledged: they fall as the peer takes them.
    int unacknowledged = 0;
    if (::ioctl(fd_of(socket), SIOCOUTQ, &unacknowledged) < 0) return fail(errno);
    return static_cast<std::uint64_t>(unacknowledged);
  }

  // Stops both directions but leaves the descriptor open, so close is still needed.
  core::Result<void, OsError> shutdown_both(SocketHandle socket) override {
    return check(::shutdown(fd_of(socket), SHUT_RDWR));
  }

  // The system may give the same number to the next descriptor opened, so the handle must not be
  // used afterwards.
  void close(SocketHandle socket) override { ::close(fd_of(socket)); }

  SocketCategory category(OsError code) const override {
    switch (code) {
      case ECONNREFUSED: return SocketCategory::Refused;
      case ECONNRESET: return SocketCategory::Reset;
      case ECONNABORTED: return SocketCategory::Aborted;
      case ENOTCONN: return SocketCategory::NotConnected;
      case EPIPE:
      case ESHUTDOWN: return SocketCategory::BrokenPipe;
      case EHOSTUNREACH: return SocketCategory::HostUnreachable;
      case ENETUNREACH: return SocketCategory::NetworkUnreachable;
      case EADDRNOTAVAIL: return SocketCategory::AddressNotAvailable;
#if EAGAIN != EWOULDBLOCK
      case EAGAIN:
#endif
      // A send or receive time-out set on the socket arrives here, as WouldBlock. TimedOut stands
      // for ETIMEDOUT, where TCP itself gave up on the peer. The guard above is needed because
      // equal case values do not compile.
      case EWOULDBLOCK: return SocketCategory::WouldBlock;
      case ETIMEDOUT: return SocketCategory::TimedOut;
      case EINTR: return SocketCategory::Interrupted;
      default: return SocketCategory::Other;
    }
  }

  // Trailing blanks and line ends are trimmed so the text can stand inside a longer message; if
  // nothing remains, the code number is given instead.
  std::string message(OsError code) const override {
    std::string out = posix_error_text(code);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' ||
                            out.back() == '\r')) {
      out.pop_back();
    }
    if (out.empty()) out = "Unknown error " + std::to_string(code);
    return out;
  }
};

}  // namespace

// One instance for the whole process, built on the first call; the language makes that first call
// safe from several threads.
SocketLayer& system_sockets() {
  static PosixSockets sockets;
  return sockets;
}

}  // namespace orv::platform
