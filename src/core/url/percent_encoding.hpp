// Percent-encoding and -decoding over UTF-8 bytes. Every byte of a non-ASCII
// character is in every encode set, so encoding byte by byte gives the same
// text as encoding the character whole.
#pragma once

#include <string>
#include <string_view>

namespace orv::core {

enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c`, percent-encoded when it is in `set`.
void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// "%" followed by two hex digits becomes that byte; anything else stays.
std::string percent_decode(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace orv::core
