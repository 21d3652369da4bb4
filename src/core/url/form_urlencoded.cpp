/*
 * Writes name and value pairs as form-urlencoded text: each component is first passed through
 * to_valid_utf8, then encoded byte by byte with spaces as '+'.
 */
#include "core/url/percent_encoding.hpp"
#include "core/url/url.hpp"

namespace orv::core {

std::string form_urlencode_component(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      append_percent_encoded(out, static_cast<unsigned char>(c), EncodeSet::form_urlencoded);
    }
  }
  return out;
}

std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair adds at least its '=', so an empty `out` means the first pair: {"", ""} and {"a",
    // "b"} give "=&a=b".
    if (!out.empty()) out.push_back('&');
    out += form_urlencode_component(name);
    out.push_back('=');
    out += form_urlencode_component(value);
  }
  return out;
}

}  // namespace orv::core
