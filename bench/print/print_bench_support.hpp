// What the print benchmarks share: the namespace guard, the program's own
// runtime under a host that shows one site page, and a bridge to call
// orv_print through, as the program does.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <set>
#include <string>

#include "core/bridge/command_bridge.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/runtime.hpp"
#include "orv_build_settings.hpp"
#include "support/fake_host.hpp"
#include "support/runtime_host.hpp"

namespace orv::bench {

using namespace orv::core;
using orv::testing::RecordingResponder;

inline std::string address(int i) { return "10.77.1." + std::to_string(i); }

inline bool inside_own_namespace() {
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

using orv::testing::RuntimeHost;

inline CommandBindings print_commands_bound() {
  CommandBindings commands;
  bind_print_commands(commands);
  return commands;
}

// One Bridge for every call, as the program wires it once.
struct Bench {
  RuntimeHost host;
  PrintLocks locks;
  const Bridge bridge{host, print_commands_bound(), locks,
                      make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin)};
  std::shared_ptr<RecordingResponder> print(const std::string& host_address, std::uint16_t port,
                                            const std::string& data) {
    Json args = {{"target", target(host_address, port)}, {"dataB64", data}};
    return call("orv_print", std::move(args));
  }
  std::shared_ptr<RecordingResponder> status(const std::string& host_address,
                                             std::uint16_t port) {
    return call("orv_status", {{"target", target(host_address, port)}});
  }

 private:
  static Json target(const std::string& host_address, std::uint16_t port) {
    return {{"kind", "network"}, {"host", host_address}, {"port", port}};
  }
  std::shared_ptr<RecordingResponder> call(const char* command, Json args) {
    auto responder = std::make_shared<RecordingResponder>();
    PageCall call;
    call.command = command;
    call.args = std::move(args);
    call.webview = WebViewRef{"main"};
    call.responder = responder;
    dispatch_command(bridge, std::move(call));
    return responder;
  }
};

}  // namespace orv::bench
