// Fake network receipt printers for tests: a TCP listener (on loopback, or
// on an address inside a test's own network namespace) that records what
// each connection sent and when it was open, and behaves like a printer
// that reads and closes, holds the line silently, streams status bytes,
// resets, closes at once, or stops reading. Linux-only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv::testing {

class FakePrinter {
 public:
  enum class Behaviour {
    ReadAndClose,         // reads the job to its end, then closes
    HoldSilent,           // reads the job, then keeps the connection open saying nothing
    Stream,               // sends status bytes without end while reading
    ResetAfterRead,       // reads the job, then resets the connection
    ResetAtOnce,          // resets the connection as soon as it is accepted
    CloseAtOnce,          // closes the connection in order as soon as it is accepted
    ResetMidJob,          // reads the start of the job, then resets the connection
    StopReading,          // accepts and never reads
    ReadSlowly,           // reads 8 KB every 64 ms (128 KB/s) to the job's end, then closes
    ReadSlowlyThenReset,  // reads 1 KB every 125 ms (8 KB/s); after 8 KB, resets
  };

  using Clock = std::chrono::steady_clock;

  struct Connection {
    std::vector<std::uint8_t> bytes;
    Clock::time_point opened;
    Clock::time_point closed;
    bool saw_end = false;  // the client shut down its sending side or closed
  };

  explicit FakePrinter(Behaviour behaviour, const std::string& address = "127.0.0.1",
                       std::uint16_t port = 0, int receive_buffer = 0,
                       std::chrono::milliseconds hold_after_read = std::chrono::milliseconds(0))
      : behaviour_(behaviour), hold_after_read_(hold_after_read) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receive_buffer > 0) {
      // Inherited by accepted sockets: keeps the kernel from swallowing a large job.
      ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, 16) != 0) {
      ::close(listener_);
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
    socklen_t size = sizeof local;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~FakePrinter() {
    stop_ = true;
    acceptor_.join();
    std::vector<std::thread> handlers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handlers.swap(handlers_);
    }
    for (auto& handler : handlers) handler.join();
    ::close(listener_);
  }

  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  std::uint16_t port() const { return port_; }

  // Waits until `count` connections have ended on the printer's side.
  bool wait_closed(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return finished_.size() >= count; });
  }

  // Connections that have ended, in the order they ended.
  std::vector<Connection> connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

  std::size_t accepted() const { return accepted_; }

  // How long a HoldSilent printer keeps a connection before giving up on it.
  static constexpr std::chrono::milliseconds kHoldLimit{2500};

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd entry{listener_, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      std::lock_guard<std::mutex> lock(mutex_);
      handlers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads until the client shuts down its side; false when stopped or failed.
  bool read_to_end(int fd, Connection& connection, Clock::time_point give_up) {
    std::uint8_t buffer[65536];
    while (!stop_ && Clock::now() < give_up) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) continue;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got == 0) {
        connection.saw_end = true;
        return true;
      }
      if (got < 0) return false;
      connection.bytes.insert(connection.bytes.end(), buffer, buffer + got);
    }
    return false;
  }

  // Reads `chunk` bytes each `pause` until the client's end, or until
  // `limit` bytes have been read.
  void read_slowly(int fd, Connection& connection, std::size_t chunk,
                   std::chrono::milliseconds pause, Clock::time_point give_up, std::size_t limit) {
    std::vector<std::uint8_t> buffer(chunk);
    while (!stop_ && Clock::now() < give_up && connection.bytes.size() < limit) {
      std::this_thread::sleep_for(pause);
      const ssize_t got =
          ::recv(fd, buffer.data(), std::min(chunk, limit - connection.bytes.size()), MSG_DONTWAIT);
      if (got == 0) {
        connection.saw_end = true;
        return;
      }
      if (got > 0)
        connection.bytes.insert(connection.bytes.end(), buffer.begin(), buffer.begin() + got);
    }
  }

  static void reset(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }

  void serve(int fd) {
    Connection connection;
    connection.opened = Clock::now();
    const auto give_up = connection.opened + std::chrono::seconds(30);
    switch (behaviour_) {
      case Behaviour::ReadAndClose: {
        read_to_end(fd, connection, give_up);
        // A slow printer: the connection stays open a while after the job.
        const auto until = Clock::now() + hold_after_read_;
        while (!stop_ && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        break;
      }
      case Behaviour::HoldSilent: {
        read_to_end(fd, connection, give_up);
        const auto hold_until = Clock::now() + kHoldLimit;
        while (!stop_ && Clock::now() < hold_until)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      case Behaviour::Stream: {
        std::atomic<bool> peer_gone{false};
        std::atomic<bool> writing{true};
        std::thread writer([&] {
          const std::vector<std::uint8_t> status(256, 0x12);
          while (writing && !stop_) {
            if (::send(fd, status.data(), status.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN && errno != EWOULDBLOCK) {
              peer_gone = true;  // the client closed: the stream ends
              return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        });
        read_to_end(fd, connection, give_up);
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!stop_ && !peer_gone && Clock::now() < limit) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        writing = false;
        writer.join();
        break;
      }
      case Behaviour::ResetAfterRead:
        read_to_end(fd, connection, give_up);
        reset(fd);
        break;
      case Behaviour::ResetAtOnce:
        reset(fd);
        break;
      case Behaviour::CloseAtOnce:
        break;
      case Behaviour::ResetMidJob: {
        std::uint8_t buffer[1024];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) connection.bytes.assign(buffer, buffer + got);
        reset(fd);
        break;
      }
      case Behaviour::ReadSlowly:
        read_slowly(fd, connection, 8192, std::chrono::milliseconds(64), give_up, SIZE_MAX);
        break;
      case Behaviour::ReadSlowlyThenReset:
        read_slowly(fd, connection, 1024, std::chrono::milliseconds(125), give_up, 8192);
        reset(fd);
        break;
      case Behaviour::StopReading:
        while (!stop_ && Clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
    }
    // Noted before the close: once it is closed, the sender may go on with
    // its next job before this thread runs again.
    connection.closed = Clock::now();
    ::close(fd);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(connection));
    }
    changed_.notify_all();
  }

  Behaviour behaviour_;
  std::chrono::milliseconds hold_after_read_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> handlers_;
  std::vector<Connection> finished_;
};

// A printer that never accepts: a listener whose accept queue is filled by
// connections of its own, so the system answers further connects with
// nothing at all and they run into their time limit.
class FullAcceptQueue {
 public:
  explicit FullAcceptQueue(const std::string& address, std::uint16_t port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, 0) != 0) {
      ::close(listener_);
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
      fillers_.push_back(fd);
    }
    // Let the handshakes that fit finish, so the queue is full from now on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ~FullAcceptQueue() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  FullAcceptQueue(const FullAcceptQueue&) = delete;
  FullAcceptQueue& operator=(const FullAcceptQueue&) = delete;

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
};

// A loopback port with nothing listening on it.
inline std::uint16_t closed_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  socklen_t size = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
  ::close(fd);
  return ntohs(local.sin_port);
}

}  // namespace orv::testing
