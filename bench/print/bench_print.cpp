// How much the print path costs on top of the socket work it must do, and
// whether printers are served in parallel:
//   1. orv_print of a 4 KiB receipt, from dispatch_command to the reply, at a
//      printer that closes as soon as it has the job, against a plain socket
//      send of the same bytes with the same connect/shutdown/wait-for-close
//      steps, in the same run (ratio). The printer code alone (the job body
//      the command runs, called directly) splits the difference into what
//      the printer code costs and what getting there and back costs.
//   2. 20 slow printers printing at once, against the same 20 jobs sent one
//      at a time to one printer (ratio; ideal is 20).
// Runs only inside a network namespace holding 10.77.1.1-20 on lo.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/printing/print_commands.hpp"
#include "print_bench_support.hpp"
#include "support/base64.hpp"
#include "support/fake_printer.hpp"

namespace {

using namespace orv::bench;
using orv::testing::base64;
using orv::testing::FakePrinter;
using Clock = std::chrono::steady_clock;

// The same socket steps without the bridge: connect, send, shut down, wait
// for the printer to close, close.
void plain_send(const std::string& host_address, std::uint16_t port,
                const std::vector<std::uint8_t>& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  ::inet_pton(AF_INET, host_address.c_str(), &peer.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) std::abort();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[256];
  while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(fd);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
  if (!inside_own_namespace()) {
    std::fprintf(stderr, "bench_print runs only inside its own network namespace; use the "
                         "bench_print_run target\n");
    return 1;
  }
  Bench bench;
  std::vector<std::uint8_t> receipt(4096);
  for (std::size_t i = 0; i < receipt.size(); ++i) receipt[i] = static_cast<std::uint8_t>(i * 31);
  const std::string data = base64(receipt);

  // 1. One receipt: the whole command against the bare socket steps.
  {
    FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, address(1), 9100);
    const int rounds = 200;
    const PrintJob job{receipt, NetworkTarget{address(1), 9100}, std::string(kReceiptDocument)};
    std::vector<double> command, alone, plain;
    for (int i = 0; i < rounds + 10; ++i) {
      auto start = Clock::now();
      auto responder = bench.print(address(1), 9100, data);
      if (!responder->wait() || !responder->resolved()) std::abort();
      const double t_command = micros_since(start);
      start = Clock::now();
      if (!print_job(job, orv::platform::system_sockets(), no_installed_printers()).ok) {
        std::abort();
      }
      const double t_alone = micros_since(start);
      start = Clock::now();
      plain_send(address(1), 9100, receipt);
      const double t_plain = micros_since(start);
      if (i >= 10) {  // warm-up rounds left out
        command.push_back(t_command);
        alone.push_back(t_alone);
        plain.push_back(t_plain);
      }
    }
    const double c = median(command), a = median(alone), p = median(plain);
    std::printf("orv_print 4 KiB, dispatch to reply:   median %8.1f us\n", c);
    std::printf("printer code alone (the job body):    median %8.1f us\n", a);
    std::printf("plain socket send of the same bytes:  median %8.1f us\n", p);
    std::printf("ratio command / plain:                %8.2f\n", c / p);
    std::printf("ratio printer code alone / plain:     %8.2f\n", a / p);
  }

  // 2. Twenty slow printers at once against one printer at a time.
  {
    const auto hold = std::chrono::milliseconds(100);
    std::vector<std::unique_ptr<FakePrinter>> printers;
    for (int i = 1; i <= 20; ++i) {
      printers.push_back(std::make_unique<FakePrinter>(FakePrinter::Behaviour::ReadAndClose,
                                                       address(i), 9100, 0, hold));
    }
    auto start = Clock::now();
    std::vector<std::shared_ptr<RecordingResponder>> replies;
    for (int i = 1; i <= 20; ++i) replies.push_back(bench.print(address(i), 9100, data));
    for (auto& reply : replies) {
      if (!reply->wait() || !reply->resolved()) std::abort();
    }
    const double parallel = micros_since(start);

    start = Clock::now();
    replies.clear();
    for (int i = 1; i <= 20; ++i) replies.push_back(bench.print(address(1), 9100, data));
    for (auto& reply : replies) {
      if (!reply->wait(std::chrono::seconds(60)) || !reply->resolved()) std::abort();
    }
    const double serial = micros_since(start);
    std::printf("20 printers at once (100 ms each):    %8.1f ms\n", parallel / 1000);
    std::printf("20 jobs to one printer (serialised):  %8.1f ms\n", serial / 1000);
    std::printf("ratio one-printer / twenty-printers:  %8.2f (ideal 20)\n", serial / parallel);
  }
  return 0;
}
