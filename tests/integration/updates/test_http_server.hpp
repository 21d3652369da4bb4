// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests. Each path gets
// a canned reply; a reply can also hold the connection without answering,
// send the headers and half the body and then go silent, or send a body
// without end (the reply's body again and again, one piece at a time with a
// pause between pieces), until the client leaves or the server is destroyed.
// Every request's target and headers are recorded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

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
  };

  // A body that never ends: `piece` bytes, then `pause`, forever.
  static Reply stream(std::size_t piece, std::chrono::milliseconds pause) {
    Reply reply{200, std::string(piece, 'x'), Behaviour::Stream};
    reply.piece = piece;
    reply.pause = pause;
    return reply;
  }
  struct Request {
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
  };

  TestHttpServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
      ::close(listen_fd_);
      throw std::runtime_error("bind or listen failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~TestHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
    ::close(listen_fd_);
  }

  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  void serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
  }

  std::string url(const std::string& path_and_query) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path_and_query;
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void accept_loop() {
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      pollfd waiting{listen_fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] {
        handle(fd);
        ::close(fd);
      });
    }
  }

  // Waits until the server is being destroyed.
  void hold() {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_; });
  }

  bool send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Sends the body's pieces until the client goes away or the server stops;
  // the client's end shows as a failed send.
  void stream_body(int fd, const Reply& reply) {
    const std::string piece = reply.body.substr(0, reply.piece);
    while (send_all(fd, piece)) {
      std::unique_lock lock(mutex_);
      if (stopped_.wait_for(lock, reply.pause, [this] { return stopping_; })) return;
    }
  }

  void handle(int fd) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos && data.size() < 65536) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 5000) <= 0) return;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    std::size_t line_end = data.find("\r\n");
    std::string line = data.substr(0, line_end);
    std::size_t first_space = line.find(' ');
    std::size_t second_space = line.find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos) return;
    request.target = line.substr(first_space + 1, second_space - first_space - 1);
    std::size_t pos = line_end + 2;
    while (true) {
      std::size_t end = data.find("\r\n", pos);
      if (end == std::string::npos || end == pos) break;
      std::string header = data.substr(pos, end - pos);
      std::size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = header.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[name] = value;
      }
      pos = end + 2;
    }
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      std::string path = request.target.substr(0, request.target.find('?'));
      auto route = routes_.find(path);
      reply = route == routes_.end() ? Reply{404, "not found", Behaviour::Respond} : route->second;
    }
    if (reply.behaviour == Behaviour::Hang) {
      hold();
      return;
    }
    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nConnection: close\r\n";
    // A streamed body has no length: it ends when the connection does.
    if (reply.status != 204 && reply.behaviour != Behaviour::Stream)
      head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "\r\n";
    send_all(fd, head);
    if (reply.status == 204) return;
    if (reply.behaviour == Behaviour::Stream) {
      stream_body(fd, reply);
      return;
    }
    if (reply.behaviour == Behaviour::StallBody) {
      send_all(fd, reply.body.substr(0, reply.body.size() / 2));
      hold();
      return;
    }
    send_all(fd, reply.body);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
};

}  // namespace orv::test
