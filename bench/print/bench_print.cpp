// How much the print path costs on top of the socket work it must do, and
// whether printers are served in parallel:
//   1. orv_print of a 4 KiB receipt, from dispatch_command to the reply, at a
//      printer that closes as soon as it has the job, against a plain socket
//      send of the same bytes with the same connect/shutdown/wait-for-close
//      steps, in the same run (ratio).
//   2. 20 slow printers printing at once, against the same 20 jobs sent one
//      at a time to one printer (ratio; ideal is 20).
// Runs only inside a network namespace holding 10.77.1.1-20 on lo.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/bridge/command_bridge.hpp"
#include "core/util/runtime.hpp"
#include "integration/printing/fake_printer.hpp"
#include "orv_build_settings.hpp"
#include "support/base64.hpp"
#include "support/fake_host.hpp"
#include "support/site_page_host.hpp"

namespace {

using namespace orv::core;
using orv::testing::base64;
using orv::testing::FakePrinter;
using orv::testing::RecordingResponder;
using Clock = std::chrono::steady_clock;

std::string address(int i) { return "10.77.1." + std::to_string(i); }

bool inside_own_namespace() {
  // if_nameindex asks the kernel (netlink), so it sees this namespace's
  // devices; /sys may still show the host's.
  std::set<std::string> devices;
  if (struct if_nameindex* names = ::if_nameindex()) {
    for (struct if_nameindex* it = names; it->if_index != 0; ++it) devices.insert(it->if_name);
    ::if_freenameindex(names);
  }
  if (devices != std::set<std::string>{"lo"}) return false;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  std::set<std::string> found;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
    found.insert(text);
  }
  ::freeifaddrs(list);
  for (int i = 1; i <= 20; ++i) {
    if (!found.count(address(i))) return false;
  }
  return true;
}

// The program's own runtime under a host that shows one site page, so the
// command runs on the same task and blocking pools as in the program.
class RuntimeHost final : public orv::testing::SitePageHost {
 public:
  void spawn(std::function<void()> task) override { runtime_.spawn(std::move(task)); }
  void spawn_blocking(std::function<void()> job) override {
    runtime_.spawn_blocking(std::move(job));
  }

 private:
  Runtime runtime_;
};

struct Bench {
  RuntimeHost host;
  CommandHandlers handlers;
  PrintLocks locks;
  Bench() {
    add_print_handlers(handlers);
  }
  std::shared_ptr<RecordingResponder> print(const std::string& host_address, std::uint16_t port,
                                            const std::string& data) {
    auto responder = std::make_shared<RecordingResponder>();
    PageCall call;
    call.command = "orv_print";
    call.args = {{"target", {{"kind", "network"}, {"host", host_address}, {"port", port}}},
                 {"dataB64", data}};
    call.webview = WebViewRef{"main"};
    call.responder = responder;
    const Bridge bridge{host, handlers, locks};
    dispatch_command(bridge, std::move(call));
    return responder;
  }
};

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
    std::vector<double> command, plain;
    for (int i = 0; i < rounds + 10; ++i) {
      auto start = Clock::now();
      auto responder = bench.print(address(1), 9100, data);
      if (!responder->wait() || !responder->resolved()) std::abort();
      const double t_command = micros_since(start);
      start = Clock::now();
      plain_send(address(1), 9100, receipt);
      const double t_plain = micros_since(start);
      if (i >= 10) {  // warm-up rounds left out
        command.push_back(t_command);
        plain.push_back(t_plain);
      }
    }
    const double c = median(command), p = median(plain);
    std::printf("orv_print 4 KiB, dispatch to reply:   median %8.1f us\n", c);
    std::printf("plain socket send of the same bytes:  median %8.1f us\n", p);
    std::printf("ratio command / plain:                %8.2f\n", c / p);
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
