/*
 * Parses the host part of a URL into a UrlHost and writes one back as text. parse_url_host picks
 * the route: brackets mean IPv6, the opaque flag means a checked and percent-encoded text, and the
 * rest goes through percent-decoding and IDNA before it is judged an IPv4 address or a domain. The
 * address helpers only report success or nothing; parse_url_host turns nothing into the failure
 * kind.
 */
#include "core/url/url_host.hpp"

#include <vector>

#include "core/url/idna.hpp"
#include "core/url/percent_encoding.hpp"

namespace orv::core {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives at least one part, even for empty text, so callers may use back(); "a." gives "a" and "".
// The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x").
// Values past 2^32 are clamped: they fail later either way.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" counts as zero, unlike an empty part, which failed above.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  // Clamping at 2^40 keeps the next step, at most 2^40 * 16 + 15, well inside 64 bits, and still
  // exceeds every limit parse_ipv4 checks, the largest being 2^32.
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 40;
  for (char c : part) {
    int digit = radix == 16 ? hex_digit(c) : (is_digit(c) ? c - '0' : -1);
    // The radix test rejects 8 and 9 in octal, so "08" is no number.
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kClamp) value = kClamp;
  }
  return value;
}

// Whether the last label is a number, which makes the host an IPv4 address
// (or a failure) rather than a domain.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  // One trailing dot is ignored, as in "1.2.3.4.", but an empty text has no label to judge.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    // Digits suffice even where parse_ipv4_number would fail: "09" is invalid octal, yet it must
    // lead to an IPv4 failure and not pass as a domain.
    if (all_digits) return true;
  }
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  auto parts = split_on_dots(text);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier ones leave: with four parts it must be below
  // 2^8, with two below 2^24. "127.1" thus becomes (127 << 24) + 1, which is 127.0.0.1.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

// Stores the pieces from left to right as if "::" had no width, notes in `compress` the index
// after it (-1 for none), and at the end moves the later pieces to the back. The "::" itself uses
// up one index, so it stands for at least one zero piece.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  // Gives -1 past the end, so looking ahead needs no bounds check; the unsigned cast keeps byte
  // 0xFF from looking like the end.
  auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    // The colon after a piece is consumed with that piece, so a colon here is the second one of
    // "::", which may occur once.
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(pointer) != -1 && hex_digit(static_cast<char>(at(pointer))) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal are the first decimal number of an embedded IPv4
      // address; step back and read them again. It fills two pieces, so it must start at index 6
      // or lower.
      pointer -= static_cast<std::size_t>(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (at(pointer) == -1 || !is_digit(static_cast<char>(at(pointer)))) return std::nullopt;
        while (at(pointer) != -1 && is_digit(static_cast<char>(at(pointer)))) {
          int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            // A zero followed by another digit is refused, so "01" fails while "0" passes.
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers share a piece: 1 and then 2 give 0x0102. The index moves on after the second
        // and the fourth.
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(
            address[static_cast<std::size_t>(piece_index)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(pointer) == ':') {
      ++pointer;
      // A single colon may not end the address: "1:" fails, while "1::" goes on to the branch for
      // "::".
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // For "1::2" the pieces are 1, 0, 2 with compress 2 and one swap, which exchanges index 2 with 7
  // and leaves zeros between. Going from the last piece down keeps their order. Without "::" there
  // must be exactly eight pieces.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece_index)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

UrlHostParseResult failed(UrlHostFailure failure) { return UrlHostParseResult{std::nullopt, failure}; }

// The failure value is only a filler on success; `host` tells the two outcomes apart.
UrlHostParseResult succeeded(UrlHost host) { return UrlHostParseResult{std::move(host), UrlHostFailure::empty}; }

}  // namespace

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Compress the first longest run of two or more zero pieces.
  int compress = -1;
  // Starting at 1 leaves a lone zero piece written as "0", and the strict comparison below keeps
  // the first of equally long runs.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    std::uint16_t piece = address[static_cast<std::size_t>(i)];
    if (ignore_zero && piece == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // A piece before the run has already written its colon, so one more completes "::"; at index
      // 0 both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (piece >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is always written: 0x0db8 gives "db8" and 0
      // gives "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::string UrlHost::serialize() const {
  switch (kind) {
    case Kind::ipv4:
      return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
             std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF);
    case Kind::ipv6:
      return "[" + serialize_ipv6(ipv6) + "]";
    case Kind::domain:
    case Kind::opaque:
    case Kind::empty:
      return text;
  }
  return text;
}

UrlHostParseResult parse_url_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return failed(UrlHostFailure::ipv6);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return failed(UrlHostFailure::ipv6);
    UrlHost host;
    host.kind = UrlHost::Kind::ipv6;
    host.ipv6 = *address;
    return succeeded(std::move(host));
  }
  if (opaque) {
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
        return failed(UrlHostFailure::forbidden_code_point);
      }
    }
    UrlHost host;
    host.kind = input.empty() ? UrlHost::Kind::empty : UrlHost::Kind::opaque;
    host.text = percent_encode(input, EncodeSet::c0_control);
    return succeeded(std::move(host));
  }
  const std::string domain = to_valid_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return failed(domain.empty() ? UrlHostFailure::empty : UrlHostFailure::idna);
  // Decoding can bring in characters the input did not show, such as "/" from "%2F", so the check
  // has to run on the final ASCII form.
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return failed(UrlHostFailure::forbidden_code_point);
    }
  }
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return failed(UrlHostFailure::ipv4);
    UrlHost host;
    host.kind = UrlHost::Kind::ipv4;
    host.ipv4 = *address;
    return succeeded(std::move(host));
  }
  UrlHost host;
  host.kind = UrlHost::Kind::domain;
  host.text = std::move(*ascii);
  return succeeded(std::move(host));
}

}  // namespace orv::core
