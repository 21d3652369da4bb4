// Loading the public URL conformance data. The files are JSON with lone
// surrogate escapes (\uD800), which a JavaScript engine turns into U+FFFD
// when it hands the text to the URL parser; the JSON reader here rejects
// them, so they are rewritten to \uFFFD first, which gives the same input.
#pragma once

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace orv::testing {

inline std::optional<unsigned> escape_value(const std::string& text, std::size_t at) {
  // `at` points at the backslash of a \uXXXX escape.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!std::isxdigit(c)) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return value;
}

inline std::string replace_lone_surrogate_escapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    auto unit = escape_value(text, i);
    if (!unit) {
      out.append(text, i, 2);  // any other escape, e.g. \\ or \"
      i += 2;
      continue;
    }
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      auto next = escape_value(text, i + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
      out += "\\uFFFD";
      i += 6;
      continue;
    }
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
      continue;
    }
    out.append(text, i, 6);
    i += 6;
  }
  return out;
}

// The parsed file, or nothing when it is not there.
inline std::optional<nlohmann::json> load_testdata(const std::string& name) {
  std::ifstream file(std::string(ORV_TESTDATA_DIR) + "/" + name, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream content;
  content << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogate_escapes(content.str()));
}

}  // namespace orv::testing
