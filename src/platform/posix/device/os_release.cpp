/*
 * Turns os-release text into one display name. Each line is trimmed, split at its first equals
 * sign and unquoted into a map, and the name is chosen only after the whole text is read, so the
 * order of the keys does not matter. Lines that are no assignment are skipped.
 */
#include "platform/posix/device/os_release.hpp"

#include <map>

namespace orv::platform {
namespace {

// One value: a double-quoted string (with \" \\ \$ \` escapes), a
// single-quoted string, or a bare word.
std::string unquote(std::string_view value) {
  // The length check keeps a lone quote, which is both front and back, from making size() - 2 wrap
  // around.
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const char c = inner[i];
      // Before other characters the backslash stays: a\$b\n becomes a$b\n.
      if (c == '\\' && i + 1 < inner.size()) {
        const char next = inner[i + 1];
        if (next == '"' || next == '\\' || next == '$' || next == '`') {
          out += next;
          ++i;
          continue;
        }
      }
      out += c;
    }
    return out;
  }
  return std::string(value);
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Dropping a carriage return leaves the closing quote last, where unquote looks for it.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<std::string> name_from_os_release(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim_blanks(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    // A repeated key keeps its last value.
    values[std::string(line.substr(0, equals))] = unquote(line.substr(equals + 1));
  }
  if (auto pretty = values.find("PRETTY_NAME"); pretty != values.end() && !pretty->second.empty()) {
    return pretty->second;
  }
  // Also reached when PRETTY_NAME is present but empty. NAME=Example with VERSION="4 LTS" gives
  // "Example 4 LTS".
  if (auto name = values.find("NAME"); name != values.end() && !name->second.empty()) {
    std::string result = name->second;
    if (auto version = values.find("VERSION"); version != values.end() && !version->second.empty()) {
      result += ' ' + version->second;
    }
    return result;
  }
  return std::nullopt;
}

}  // namespace orv::platform
