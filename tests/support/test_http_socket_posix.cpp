/*
 * Carries out the test server's socket calls with POSIX sockets and poll. Descriptors travel as
 * the wider Socket type and are narrowed back to int for each call. Errors come back only as
 * kNoSocket, false or a negative count, without errno.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/test_http_socket.hpp"

namespace orv::testing::net {

Socket listen_on_loopback(std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  // The port stays 0, so bind picks a free one, which getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

bool wait_readable(Socket socket, int timeout_ms) {
  pollfd readable{static_cast<int>(socket), POLLIN, 0};
  // A hang-up or socket error also counts as readable; the read that follows then reports it.
  return ::poll(&readable, 1, timeout_ms) > 0;
}

Socket accept_connection(Socket listener) {
  const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

long receive_some(Socket socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

bool send_all(Socket socket, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a send to a departed peer into an error instead of a SIGPIPE that would
    // end the test process.
    const ssize_t n =
        ::send(static_cast<int>(socket), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void close_socket(Socket socket) {
  ::close(static_cast<int>(socket));
}

}  // namespace orv::testing::net
