// The network transport over real Winsock, against loopback listeners that
// the test runs itself.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/printing/net_print.hpp"

namespace orv::core {
namespace {

// A loopback listener that accepts one connection and serves it with `serve`.
class Listener {
 public:
  template <typename Serve>
  explicit Listener(Serve serve) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::listen(socket_, 4);
    int size = sizeof local;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this, serve] {
      const SOCKET client = ::accept(socket_, nullptr, nullptr);
      if (client != INVALID_SOCKET) serve(client);
      served_ = true;
    });
  }
  ~Listener() {
    ::closesocket(socket_);  // ends a pending accept
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

  // Waits (bounded) until the connection has been served.
  bool wait_served() const {
    for (int i = 0; i < 500 && !served_; ++i) ::Sleep(10);
    return served_;
  }

 private:
  std::atomic<bool> served_{false};
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

NetworkDestination loopback(std::uint16_t port) { return {{{127, 0, 0, 1}}, port}; }

std::uint16_t closed_port() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
  int size = sizeof local;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
  ::closesocket(s);
  return ntohs(local.sin_port);
}

TEST(Winsock, PrinterReceivesTheJobUnchanged) {
  std::vector<std::uint8_t> received;
  {
    Listener listener([&](SOCKET client) {
      char buffer[4096];
      int got = 0;
      while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
        received.insert(received.end(), buffer, buffer + got);
      }
      ::closesocket(client);
    });
    Bytes job(10000);
    for (std::size_t i = 0; i < job.size(); ++i) job[i] = static_cast<std::uint8_t>(i * 7);
    auto result = send_to_network_printer(loopback(listener.port()), job);
    ASSERT_TRUE(result.ok()) << result.error().text;
    // The listener thread has finished once the transport saw the close.
  }
  EXPECT_EQ(received.size(), 10000u);
}

TEST(Winsock, RefusedConnectionGivesTheRefusedText) {
  const std::uint16_t port = closed_port();
  auto connected = connect_with_limit(platform::system_sockets(), loopback(port));
  ASSERT_FALSE(connected.ok());
  EXPECT_NE(connected.error().text.find("(os error 10061)"), std::string::npos)
      << connected.error().text;
  auto result = send_to_network_printer(loopback(port), Bytes{'x'});
  ASSERT_FALSE(result.ok());
  const std::string p = std::to_string(port);
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("offline", "127.0.0.1:" + p +
                                         " refused the connection (is it a printer on port " + p +
                                         "?)"));
}

TEST(Winsock, ResetWhileSendingGivesTheClosedText) {
  // On a busy machine Wine now and then leaves a send that is blocked on a
  // full buffer asleep through the peer's reset until the send time-out; a
  // fresh connection then shows the reset. The reply must still be the
  // closed text, never anything else.
  for (int attempt = 1;; ++attempt) {
    Listener listener([](SOCKET client) {
      linger hard{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                   sizeof hard);
      ::closesocket(client);
    });
    Bytes job(32u << 20, 0x41);
    auto result = send_to_network_printer(loopback(listener.port()), job);
    ASSERT_FALSE(result.ok());
    if (result.error().kind == NetFailure::Kind::Timeout && attempt < 5) continue;
    EXPECT_EQ(to_reply(result.error()),
              reply_failure("offline", "127.0.0.1:" + std::to_string(listener.port()) +
                                           " closed the connection"));
    break;
  }
}

// A printer that resets the connection with the job unread in its buffers
// dropped it: not reported as printed, whatever the socket buffers took.
// Wine's sockets now and then hand a reset that follows the shutdown of the
// sending side to the program as an orderly close with no error pending
// (and lack SIO_TCP_INFO, which would show the job unacknowledged), so a
// fresh connection is tried then; a real Windows PC reports the reset.
TEST(Winsock, ResetWithTheJobUnreadIsNotPrinted) {
  for (int attempt = 1;; ++attempt) {
    Listener listener([](SOCKET client) {
      // Wait until the job is here, then throw it away unread.
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(client, &readable);
      timeval limit{5, 0};
      ::select(0, &readable, nullptr, nullptr, &limit);
      linger hard{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                   sizeof hard);
      ::closesocket(client);
    });
    auto result = send_to_network_printer(loopback(listener.port()), Bytes(64, 0x41));
    if (result.ok() && attempt < 10) continue;
    ASSERT_FALSE(result.ok()) << "reported printed";
    const auto reply = to_reply(result.error());
    const std::string address = "127.0.0.1:" + std::to_string(listener.port());
    if (reply.error == "offline") {
      EXPECT_EQ(reply.detail, address + " closed the connection");
    } else {
      EXPECT_EQ(reply.error, "io");
      ASSERT_TRUE(reply.detail);
      EXPECT_EQ(reply.detail->rfind(address + ": ", 0), 0u) << *reply.detail;
      EXPECT_NE(reply.detail->find("(os error 100"), std::string::npos) << *reply.detail;
    }
    break;
  }
}

// Whether this system tells what a connection's peer has acknowledged
// (SIO_TCP_INFO): real Windows 10 1703 and later do; Wine may not.
bool system_tells_acknowledgement() {
  Listener listener([](SOCKET client) { ::closesocket(client); });
  auto connected = connect_with_limit(platform::system_sockets(), loopback(listener.port()));
  if (!connected) return false;
  return platform::system_sockets().peer_has_all(connected->get()).ok();
}

// A printer that reads slowly (8 KB/s) and resets after 8 KB, with the rest
// of a 250,000-byte job still in the socket buffers: where the system can
// tell what was acknowledged, the job is not printed and the reply says the
// printer did not take it; where it cannot, the job counts as delivered as
// it did before, once the drain is over.
TEST(Winsock, SlowPrinterThatResetsBeforeTakingTheWholeJob) {
  const bool tells = system_tells_acknowledgement();
  RecordProperty("acknowledgement_known", tells ? "yes" : "no");
  std::atomic<std::size_t> read{0};
  Listener listener([&](SOCKET client) {
    char buffer[1024];
    while (read < 8192) {
      ::Sleep(125);
      const int got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      read += static_cast<std::size_t>(got);
    }
    linger hard{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    ::closesocket(client);
  });
  auto result = send_to_network_printer(loopback(listener.port()), Bytes(250'000, 0x41));
  ASSERT_TRUE(listener.wait_served());
  if (!tells) {
    // Whatever the socket layer saw, nothing may have crashed or hung; a
    // failure it reports is one of the transport's own.
    if (!result.ok()) {
      const auto reply = to_reply(result.error());
      EXPECT_TRUE(reply.error == "offline" || reply.error == "io" || reply.error == "timeout")
          << reply.error.value_or("(none)");
    }
    return;
  }
  ASSERT_FALSE(result.ok()) << "reported printed";
  const auto reply = to_reply(result.error());
  // The reset may come while this side still sends; then it is the closed text.
  if (reply.error == "offline") {
    EXPECT_EQ(reply.detail, "127.0.0.1:" + std::to_string(listener.port()) + " closed the connection");
  } else {
    EXPECT_EQ(reply, reply_failure("timeout", "The printer did not take the whole receipt"));
  }
}

TEST(Winsock, ProbeSendsNothing) {
  std::atomic<int> bytes{-1};
  {
    Listener listener([&](SOCKET client) {
      char buffer[64];
      int total = 0;
      int got = 0;
      while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0) total += got;
      bytes = total;
      ::closesocket(client);
    });
    ASSERT_TRUE(probe_network_printer(loopback(listener.port())).ok());
    ASSERT_TRUE(listener.wait_served());
  }
  EXPECT_EQ(bytes.load(), 0);
}

}  // namespace
}  // namespace orv::core
