/*
 * Converts labels between Unicode code points and Punycode. The encoder writes the ASCII
 * characters first, then takes the others in rising code point order and writes each as a
 * variable-length number, the distance from the previous insertion. The decoder reads those
 * numbers back and inserts the characters one by one. Both sides must call threshold and
 * adapt_bias with the same values at the same steps, or the digits lose their meaning.
 */
#include "core/url/punycode.hpp"

#include <cstdint>

namespace orv::core::idna {
namespace {

constexpr std::int64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::int64_t kInitialBias = 72, kInitialN = 0x80;
constexpr std::int64_t kMaxInt = 0x7FFFFFFF;  // the arithmetic is 32-bit signed
// Longer input is refused rather than encoded or decoded in quadratic time
// (the limits of the ICU versions browsers and the Linux build use).
constexpr std::size_t kMaxEncodedUtf16Units = 1000;
constexpr std::size_t kMaxDecodedInput = 2000;
constexpr char32_t kDelimiter = U'-';

// Picks the bias for the next number from the size of the last one, so that typical numbers take
// few digits. The first distance is usually far larger than later ones, hence its stronger
// damping.
std::int64_t adapt_bias(std::int64_t delta, std::int64_t count, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / count;
  std::int64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The result stays between 1 and 26, so kBase - t is at least 10 and never zero as a divisor. With
// bias 72, k = 36 and k = 72 give 1, and k = 108 gives 26.
std::int64_t threshold(std::int64_t k, std::int64_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char digit_to_basic(std::int64_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

std::int64_t basic_to_digit(char32_t c) {
  if (c >= U'0' && c <= U'9') return c - U'0' + 26;
  if (c >= U'A' && c <= U'Z') return c - U'A';
  if (c >= U'a' && c <= U'z') return c - U'a';
  return -1;
}

}  // namespace

std::optional<std::string> punycode_encode(const std::u32string& label) {
  std::size_t utf16_units = 0;
  for (char32_t c : label) utf16_units += c >= 0x10000 ? 2 : 1;
  if (utf16_units > kMaxEncodedUtf16Units) return std::nullopt;
  std::string out;
  for (char32_t c : label) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  const std::int64_t basic_count = static_cast<std::int64_t>(out.size());
  if (basic_count > 0) out.push_back('-');
  const auto total = static_cast<std::int64_t>(label.size());
  std::int64_t n = kInitialN, delta = 0, bias = kInitialBias;
  for (std::int64_t handled = basic_count; handled < total;) {
    std::int64_t m = kMaxInt;
    for (char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    // Keeps delta within 32 bits after the multiplication; subtracting handled leaves room for the
    // increments in the pass below.
    if (m - n > (kMaxInt - handled - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n) {
        ++delta;
      } else if (c == n) {
        std::int64_t q = delta;
        // Least significant digit first; a digit below its threshold ends the number. For U+00FC
        // alone, delta is 124: 19 is written as 't', 3 as 'd' and 0 as 'a', giving "tda".
        for (std::int64_t k = kBase;; k += kBase) {
          const std::int64_t t = threshold(k, bias);
          if (q < t) break;
          out.push_back(digit_to_basic(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        out.push_back(digit_to_basic(q));
        bias = adapt_bias(delta, handled + 1, handled == basic_count);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::u32string_view encoded) {
  if (encoded.size() > kMaxDecodedInput) return std::nullopt;
  // The last hyphen is the delimiter, as the ASCII part may hold hyphens itself.
  const std::size_t delimiter = encoded.rfind(kDelimiter);
  const std::size_t basic_count = delimiter == std::u32string_view::npos ? 0 : delimiter;
  std::u32string out(encoded.substr(0, basic_count));
  for (char32_t c : out) {
    if (c >= 0x80) return std::nullopt;
  }
  std::int64_t n = kInitialN, i = 0, bias = kInitialBias;
  for (std::size_t in = basic_count > 0 ? basic_count + 1 : 0; in < encoded.size();) {
    const std::int64_t old_i = i;
    std::int64_t w = 1;
    for (std::int64_t k = kBase;; k += kBase) {
      // Input that ends in the middle of a number is refused.
      if (in >= encoded.size()) return std::nullopt;
      const std::int64_t digit = basic_to_digit(encoded[in++]);
      if (digit < 0) return std::nullopt;
      if (digit > (kMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      const std::int64_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto count = static_cast<std::int64_t>(out.size()) + 1;
    // old_i is zero only for the first insertion, because the ++i below leaves i at 1 or more.
    bias = adapt_bias(i - old_i, count, old_i == 0);
    if (i / count > kMaxInt - n) return std::nullopt;
    // i counts through all insertion positions for one code point before moving to the next: the
    // quotient advances n, the remainder is the position. "tda" gives i = 124 with count 1, so n
    // becomes 252 and the position 0.
    n += i / count;
    i %= count;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

}  // namespace orv::core::idna
