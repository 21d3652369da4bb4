// A small HTTP/1.1 server on 127.0.0.1 for the tests that need a web site:
// pages of the till site and of a foreign origin, the update endpoint and its
// downloads. Each path gets a canned reply, answered on a thread of its own
// so the test's own thread (and its event loop) stays free. A reply can also
// hold the connection without answering, send the headers and half the body
// and then go silent, or send a body without end (the reply's body again and
// again, one piece at a time with a pause between pieces), until the client
// leaves or the server is destroyed. Every request's target and headers are
// recorded. The same on Linux and under Wine (test_http_socket.hpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_http_socket.hpp"

namespace orv::testing {

class TestHttpServer {
 public:
  enum class Behaviour { Respond, Hang, StallBody, Stream };
  struct Reply {
    int status = 200;
    std::string body;
    Behaviour behaviour = Behaviour::Respond;
    // Stream: bytes per piece and the pause after each piece.
    std::size_t piece = 1;
    std::chrono::milliseconds pause{0};
    std::string content_type = "text/html";
    // Sent as the Location header when not empty (for redirects).
    std::string location{};
  };
  struct Request {
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  // A body that never ends: `piece` bytes, then `pause`, forever.
  static Reply stream(std::size_t piece, std::chrono::milliseconds pause);

  // Listens on a free loopback port at once; listening() says whether it could.
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool listening() const { return listen_fd_ != net::kNoSocket; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>", without a final slash.
  std::string origin() const;
  std::string url(const std::string& path_and_query) const { return origin() + path_and_query; }

  // The reply for a path (the query is not part of it); any other path is
  // answered 404.
  void serve(const std::string& path, Reply reply);
  std::vector<Request> requests() const;

 private:
  void accept_loop();
  void handle(net::Socket fd);
  void hold();
  void stream_body(net::Socket fd, const Reply& reply);

  net::Socket listen_fd_ = net::kNoSocket;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
};

// A loopback port that nothing listens on (it was free a moment ago).
std::uint16_t closed_port();

}  // namespace orv::testing
