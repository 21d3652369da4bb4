// Where a print goes: a printer installed on this computer (by name: a
// Windows printer, or a CUPS queue on Linux; pages send it as kind "windows")
// or a receipt printer on the local network (IPv4 address and raw TCP port),
// and the checks a target passes before any printer is contacted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/printing/print_reply.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

struct InstalledTarget {
  std::string name;  // as given, white space included
  bool operator==(const InstalledTarget&) const = default;
};

struct NetworkTarget {
  std::string host;  // as given, white space included
  std::uint16_t port = 0;
  bool operator==(const NetworkTarget&) const = default;
};

using Target = std::variant<InstalledTarget, NetworkTarget>;

// JSON form, tagged by "kind". Reading is strict about the members it uses
// (missing, repeated, wrong type, unknown kind, port out of range) and ignores
// the others; the error is the decoder's description.
Result<Target> target_from_json(const Json& value);
// Reads a Target from JSON text; a member given twice is refused here.
Result<Target> parse_target(std::string_view text);
// Members in the fixed order: "kind", then "name" or "host" and "port".
Json target_to_json(const Target& target);

struct Ipv4Address {
  std::array<std::uint8_t, 4> octets{};
  bool operator==(const Ipv4Address&) const = default;
};

struct NetworkDestination {
  Ipv4Address address;
  std::uint16_t port = 0;
};

struct InstalledDestination {
  std::string name;  // trimmed
};

using Destination = std::variant<NetworkDestination, InstalledDestination>;

// "a.b.c.d:port", the form every network printer text uses.
std::string format_address(const NetworkDestination& destination);

// Canonical dotted decimal only: four parts, 0-255, no leading zeros.
Result<Ipv4Address, CheckFailure> parse_dotted_ipv4(std::string_view text);

// A private IPv4 address (10/8, 172.16/12, 192.168/16) and a port 9100-9109.
Result<Destination, CheckFailure> check_network_address(std::string_view host,
                                                        std::uint16_t port);
// A trimmed name of 1 to 256 code points without NUL.
Result<Destination, CheckFailure> check_printer_name(std::string_view name);
Result<Destination, CheckFailure> check_target(const Target& target);

// The key under which PrintLocks keeps the printer's lock: "w:{lower-cased
// trimmed name}" or "n:{trimmed host}:{port}".
std::string lock_key(const Target& target);

// The printer's label on the test page.
std::string target_label(const Target& target);

}  // namespace orv::core
