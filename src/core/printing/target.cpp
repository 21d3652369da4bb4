/*
 * Reads print targets from JSON, writes them back, and checks them before use. Decoding settles
 * only the shape and keeps names and hosts as given; check_target then trims and validates,
 * producing a Destination that holds a parsed address or a trimmed name. The lock key and label
 * are built from the unchecked Target, so they trim for themselves.
 */
#include "core/printing/target.hpp"

#include <string>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

constexpr std::size_t kMaxPrinterNameCodePoints = 256;
constexpr std::size_t kMaxDottedIpv4Length = 15;

// A member read once: nlohmann keeps only one value per key, so a member given
// twice is caught by the strict text parser (parse_target, the host's and the
// settings file's readers) before a Json value exists.
Result<std::string> string_member(const Json& object, std::string_view key) {
  auto member = require_member(object, key);
  if (!member) return fail(member.error());
  return decode_string(**member, key, kMaxShortTextBytes);
}

}  // namespace

// "kind" is decoded first and decides which members are needed; the first problem met is the one
// returned. A port such as 80 decodes here and is refused only by check_target.
Result<Target> target_from_json(const Json& value) {
  if (auto is_object = expect_object(value, "struct Target"); !is_object) {
    return fail(is_object.error());
  }
  auto kind = string_member(value, "kind");
  if (!kind) return fail(kind.error());
  if (*kind == "windows") {
    auto name = string_member(value, "name");
    if (!name) return fail(name.error());
    return Target{InstalledTarget{std::move(*name)}};
  }
  if (*kind == "network") {
    auto host = string_member(value, "host");
    if (!host) return fail(host.error());
    auto port_member = require_member(value, "port");
    if (!port_member) return fail(port_member.error());
    auto port = decode_u16(**port_member, "port");
    if (!port) return fail(port.error());
    return Target{NetworkTarget{std::move(*host), *port}};
  }
  return fail("unknown variant `" + *kind + "`, expected `windows` or `network`");
}

Result<Target> parse_target(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return fail(json.error());
  return target_from_json(*json);
}

Json target_to_json(const Target& target) {
  Json out = Json::object();
  if (const auto* windows = std::get_if<InstalledTarget>(&target)) {
    out["kind"] = "windows";
    out["name"] = windows->name;
  } else {
    const auto& network = std::get<NetworkTarget>(target);
    out["kind"] = "network";
    out["host"] = network.host;
    out["port"] = network.port;
  }
  return out;
}

std::string format_address(const NetworkDestination& destination) {
  const auto& o = destination.address.octets;
  return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
         std::to_string(o[3]) + ":" + std::to_string(destination.port);
}

Result<Ipv4Address, CheckFailure> parse_dotted_ipv4(std::string_view text) {
  if (text.empty() || text.size() > kMaxDottedIpv4Length) return fail(CheckFailure::NotAllowed);
  Ipv4Address address;
  std::size_t part = 0;
  std::size_t pos = 0;
  while (true) {
    std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // A long run of digits can't do harm by wrapping, as unsigned arithmetic is defined and more
      // than three digits are refused below whatever the value.
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || digits > 3 || value > 255) return fail(CheckFailure::NotAllowed);
    if (digits > 1 && text[start] == '0') return fail(CheckFailure::NotAllowed);
    address.octets[part] = static_cast<std::uint8_t>(value);
    ++part;
    // Leaving here keeps part within the four octets; whatever follows the fourth number is caught
    // by the position test after the loop.
    if (part == 4) break;
    if (pos >= text.size() || text[pos] != '.') return fail(CheckFailure::NotAllowed);
    ++pos;
  }
  if (pos != text.size()) return fail(CheckFailure::NotAllowed);
  return address;
}

Result<Destination, CheckFailure> check_network_address(std::string_view host,
                                                        std::uint16_t port) {
  // White space around the host is forgiven, but none inside it, since the parser takes only
  // digits and dots.
  const std::string trimmed = trim_white_space(host);
  auto address = parse_dotted_ipv4(trimmed);
  if (!address) return fail(CheckFailure::NotAllowed);
  const auto& o = address->octets;
  const bool is_private = o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) ||
                          (o[0] == 192 && o[1] == 168);
  if (!is_private) return fail(CheckFailure::NotAllowed);
  if (port < 9100 || port > 9109) return fail(CheckFailure::NotAllowed);
  return Destination{NetworkDestination{*address, port}};
}

Result<Destination, CheckFailure> check_printer_name(std::string_view name) {
  std::string trimmed = trim_white_space(name);
  // Measured after trimming and in code points, so accented letters don't use up the limit faster.
  // An over-long name or one with a NUL gives the same failure as an empty one.
  if (trimmed.empty() || code_point_count(trimmed) > kMaxPrinterNameCodePoints ||
      trimmed.find('\0') != std::string::npos) {
    return fail(CheckFailure::NoPrinterName);
  }
  return Destination{InstalledDestination{std::move(trimmed)}};
}

Result<Destination, CheckFailure> check_target(const Target& target) {
  if (const auto* windows = std::get_if<InstalledTarget>(&target)) {
    return check_printer_name(windows->name);
  }
  const auto& network = std::get<NetworkTarget>(target);
  return check_network_address(network.host, network.port);
}

// Spellings of one printer must give one key: " Till " and "till" both become "w:till". The prefix
// keeps installed and network printers apart. A host needs no more than trimming, because the
// address check accepts a single spelling for each address.
std::string lock_key(const Target& target) {
  if (const auto* windows = std::get_if<InstalledTarget>(&target)) {
    return "w:" + to_lower_full(trim_white_space(windows->name));
  }
  const auto& network = std::get<NetworkTarget>(target);
  return "n:" + trim_white_space(network.host) + ":" + std::to_string(network.port);
}

// Unlike the lock key, this keeps the upper and lower case of the name, as it is meant to be read.
std::string target_label(const Target& target) {
  if (const auto* windows = std::get_if<InstalledTarget>(&target)) {
    return trim_white_space(windows->name);
  }
  const auto& network = std::get<NetworkTarget>(target);
  return "Network printer " + trim_white_space(network.host) + ":" +
         std::to_string(network.port);
}

}  // namespace orv::core
