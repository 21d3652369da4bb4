// The few socket calls the test HTTP server makes, one file per OS
// (test_http_socket_posix.cpp, test_http_socket_windows.cpp), so the server
// itself is the same on Linux and under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::testing::net {

// A socket: a descriptor on Linux, a SOCKET on Windows.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A TCP socket listening on 127.0.0.1 at a free port, or kNoSocket.
Socket listen_on_loopback(std::uint16_t* port);
// Whether the socket has something to read (or a connection to accept)
// within `timeout_ms`.
bool wait_readable(Socket socket, int timeout_ms);
// The next connection, or kNoSocket.
Socket accept_connection(Socket listener);
// Bytes read (at most `size`); 0 or less when the peer closed or it failed.
long receive_some(Socket socket, char* buffer, std::size_t size);
// Sends all of `data`; false once the peer has gone.
bool send_all(Socket socket, const std::string& data);
void close_socket(Socket socket);

}  // namespace orv::testing::net
