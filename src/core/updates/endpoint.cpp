/*
 * Fills the placeholders of an address in one pass from left to right, copying everything else
 * unchanged, unknown names included. Values go in as they are, without percent-encoding, and are
 * not searched for placeholders themselves.
 */
#include "core/updates/endpoint.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

// Length of the placeholder spelled at `pos` (plain or percent-encoded) for
// `name`, or 0 when there is none.
std::size_t placeholder_at(std::string_view url, std::size_t pos, std::string_view name) {
  std::string plain = "{{" + std::string(name) + "}}";
  if (url.substr(pos, plain.size()) == plain) return plain.size();
  // For "target" the plain form is 10 bytes long and this one 18. Ignoring case covers %7b as well
  // as %7B, but also the name between them.
  std::string encoded = "%7B%7B" + std::string(name) + "%7D%7D";
  if (pos + encoded.size() <= url.size() &&
      equals_ignoring_ascii_case(url.substr(pos, encoded.size()), encoded)) {
    return encoded.size();
  }
  return 0;
}

}  // namespace

std::string fill_endpoint_placeholders(std::string_view url, const EndpointValues& values) {
  const std::vector<std::pair<std::string_view, const std::string*>> names = {
      {"current_version", &values.current_version},
      {"target", &values.target},
      {"arch", &values.arch},
      {"bundle_type", &values.bundle_type},
  };
  std::string out;
  out.reserve(url.size());
  std::size_t pos = 0;
  while (pos < url.size()) {
    bool replaced = false;
    if (url[pos] == '{' || url[pos] == '%') {
      for (const auto& [name, value] : names) {
        if (std::size_t len = placeholder_at(url, pos, name)) {
          out += *value;
          pos += len;
          replaced = true;
          break;
        }
      }
    }
    // Moves on by one byte only, so in "{{{target}}" the first brace is copied and the placeholder
    // is found at the second.
    if (!replaced) out += url[pos++];
  }
  return out;
}

}  // namespace orv::core
