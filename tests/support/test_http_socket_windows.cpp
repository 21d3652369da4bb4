/*
 * Carries out the test server's socket calls with Winsock. Sockets travel as the signed Socket
 * type and are cast back to SOCKET for each call, with INVALID_SOCKET turned into kNoSocket on the
 * way out. Listening comes first, as that is where Winsock is started.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "support/test_http_socket.hpp"

namespace orv::testing::net {
namespace {

// Winsock must be started before any socket call; call_once keeps this to one start even when
// several threads create servers.
void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SOCKET as_socket(Socket socket) {
  return static_cast<SOCKET>(socket);
}

}  // namespace

Socket listen_on_loopback(std::uint16_t* port) {
  start_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  // The port stays 0, so bind picks a free one, which getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 16) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return static_cast<Socket>(s);
}

bool wait_readable(Socket socket, int timeout_ms) {
  WSAPOLLFD readable{as_socket(socket), POLLRDNORM, 0};
  return ::WSAPoll(&readable, 1, timeout_ms) > 0;
}

Socket accept_connection(Socket listener) {
  const SOCKET s = ::accept(as_socket(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

long receive_some(Socket socket, char* buffer, std::size_t size) {
  // recv takes an int length, so a larger size is capped rather than cut to a wrong or negative
  // value.
  const int most = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  return ::recv(as_socket(socket), buffer, most, 0);
}

bool send_all(Socket socket, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // One send may take only part of the data, so the loop goes on from the count accepted so far;
    // empty data succeeds without a call.
    const int most = static_cast<int>(std::min<std::size_t>(data.size() - sent, INT_MAX));
    const int n = ::send(as_socket(socket), data.data() + sent, most, 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void close_socket(Socket socket) {
  ::closesocket(as_socket(socket));
}

}  // namespace orv::testing::net
