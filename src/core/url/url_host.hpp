// URL hosts: domains, IPv4 and IPv6 addresses, opaque hosts of non-special
// URLs, and the empty host of file URLs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::core {

struct UrlHost {
  enum class Kind { domain, ipv4, ipv6, opaque, empty };

  Kind kind = Kind::empty;
  std::string text;  // the ASCII domain or the percent-encoded opaque host
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};

  // Dotted decimal for IPv4, "[" compressed hex "]" for IPv6, else the text.
  std::string serialize() const;

  friend bool operator==(const UrlHost& a, const UrlHost& b) = default;
};

enum class UrlHostFailure {
  empty,
  forbidden_code_point,
  idna,
  ipv4,
  ipv6,
};

// The host parser. `opaque` is true for non-special URLs. A failure names why.
struct UrlHostParseResult {
  std::optional<UrlHost> host;
  UrlHostFailure failure = UrlHostFailure::empty;
};
UrlHostParseResult parse_url_host(std::string_view input, bool opaque);

// The IPv6 address in compressed text form, without brackets.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace orv::core
