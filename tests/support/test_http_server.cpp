/*
 * Answers loopback HTTP/1.1 requests with canned replies, one request per connection. An acceptor
 * thread polls the listening socket and starts a worker thread per connection, which reads the
 * head, records the request, copies the matching reply and sends it. One mutex guards the routes,
 * the recorded requests, the worker list and the stop flag; sending is done without it. The
 * destructor sets the flag, wakes workers that hold or pause, then joins the threads.
 */
#include "support/test_http_server.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "support/test_http_socket.hpp"

namespace orv::testing {
namespace {

using net::Socket;

constexpr std::size_t kMaxRequestHead = 64 * 1024;
// Limits each wait for more of the head, not the whole head. Stopping does not cut it short, so a
// silent connection can keep the destructor waiting this long.
constexpr int kRequestPatienceMs = 5000;

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The request line's target and the headers, once the whole head is in.
std::optional<TestHttpServer::Request> read_request(Socket fd) {
  std::string data;
  char buffer[4096];
  while (data.find("\r\n\r\n") == std::string::npos && data.size() < kMaxRequestHead) {
    if (!net::wait_readable(fd, kRequestPatienceMs)) return std::nullopt;
    const long n = net::receive_some(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  TestHttpServer::Request request;
  const std::size_t line_end = data.find("\r\n");
  const std::string line = data.substr(0, line_end);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4, query included.
  const std::size_t first_space = line.find(' ');
  const std::size_t second_space = line.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) return std::nullopt;
  request.target = line.substr(first_space + 1, second_space - first_space - 1);
  for (std::size_t pos = line_end + 2;;) {
    const std::size_t end = data.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    const std::string header = data.substr(pos, end - pos);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      std::string name = header.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::string value = header.substr(colon + 1);
      // With nothing but spaces the search gives npos, which erases the whole value.
      value.erase(0, value.find_first_not_of(' '));
      request.headers[name] = value;
    }
    pos = end + 2;
  }
  return request;
}

std::string reply_head(const TestHttpServer::Reply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                     "\r\nConnection: close\r\nCache-Control: no-store\r\n";
  if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
  if (reply.status == 204) return head + "\r\n";
  head += "Content-Type: " + reply.content_type + "\r\n";
  // A streamed body has no length: it ends when the connection does.
  if (reply.behaviour != TestHttpServer::Behaviour::Stream) {
    // StallBody announces the full size too, though only half is sent, so the client keeps waiting
    // for the rest.
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  return head + "\r\n";
}

}  // namespace

TestHttpServer::Reply TestHttpServer::stream(std::size_t piece, std::chrono::milliseconds pause) {
  Reply reply;
  reply.body = std::string(piece, 'x');
  reply.behaviour = Behaviour::Stream;
  reply.piece = piece;
  reply.pause = pause;
  return reply;
}

TestHttpServer::TestHttpServer() {
  listen_fd_ = net::listen_on_loopback(&port_);
  if (listen_fd_ != net::kNoSocket) acceptor_ = std::thread([this] { accept_loop(); });
}

// The acceptor is joined first, so no worker can be added after the list is taken. The list is
// swapped out because workers need the mutex to finish; joining them under it would deadlock.
TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  if (listen_fd_ != net::kNoSocket) net::close_socket(listen_fd_);
}

std::string TestHttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestHttpServer::serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TestHttpServer::accept_loop() {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // The short timeout lets the loop see the stop flag within about 50 ms when no client
    // connects.
    if (!net::wait_readable(listen_fd_, 50)) continue;
    const Socket fd = net::accept_connection(listen_fd_);
    if (fd == net::kNoSocket) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      handle(fd);
      net::close_socket(fd);
    });
  }
}

// Waits for the stop flag only: a client that leaves is not noticed, and its connection stays open
// until the destructor runs.
void TestHttpServer::hold() {
  std::unique_lock lock(mutex_);
  stopped_.wait(lock, [this] { return stopping_; });
}

void TestHttpServer::stream_body(Socket fd, const Reply& reply) {
  // The client's end shows as a failed send.
  const std::string piece = reply.body.substr(0, reply.piece);
  while (net::send_all(fd, piece)) {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex during the pause and ends early on stopping; a zero pause still
    // checks the flag.
    if (stopped_.wait_for(lock, reply.pause, [this] { return stopping_; })) return;
  }
}

void TestHttpServer::handle(Socket fd) {
  const auto request = read_request(fd);
  if (!request) return;
  Reply reply;
  {
    std::lock_guard lock(mutex_);
    // Recorded before anything is sent, so a client that has its reply can already find the
    // request in requests().
    requests_.push_back(*request);
    // "/a?b=1" looks up "/a"; without a '?' npos keeps the whole target.
    const auto route = routes_.find(request->target.substr(0, request->target.find('?')));
    if (route != routes_.end()) {
      reply = route->second;
    } else {
      reply.status = 404;
      reply.body = "not found";
      reply.content_type = "text/plain";
    }
  }
  if (reply.behaviour == Behaviour::Hang) {
    hold();
    return;
  }
  if (!net::send_all(fd, reply_head(reply)) || reply.status == 204) return;
  switch (reply.behaviour) {
    case Behaviour::Stream:
      stream_body(fd, reply);
      return;
    case Behaviour::StallBody:
      net::send_all(fd, reply.body.substr(0, reply.body.size() / 2));
      hold();
      return;
    default:
      net::send_all(fd, reply.body);
  }
}

// Lets the system pick a free port, then closes the listener; gives 0 if listening failed.
std::uint16_t closed_port() {
  std::uint16_t port = 0;
  const Socket fd = net::listen_on_loopback(&port);
  if (fd != net::kNoSocket) net::close_socket(fd);
  return port;
}

}  // namespace orv::testing
