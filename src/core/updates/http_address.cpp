/*
 * Parses an address, relative to a base if one is given, and splits it into the parts an HTTP
 * client needs.
 */
#include "core/updates/http_address.hpp"

#include <optional>
#include <utility>

#include "core/url/url.hpp"

namespace orv::core {

Result<HttpAddress> read_http_address(const std::string& address, const std::string* base) {
  std::optional<Url> base_url;
  if (base) {
    auto parsed = parse_url(*base);
    if (!parsed) return fail("the address " + *base + " is not valid: " + parsed.error());
    base_url = std::move(*parsed);
  }
  auto url = parse_url(address, base_url ? &*base_url : nullptr);
  if (!url) return fail("the address " + address + " is not valid: " + url.error());
  // Checked after resolving: a relative address takes its scheme from the base, while a full one
  // may bring another.
  if (url->scheme() != "http" && url->scheme() != "https") {
    return fail("the address " + url->href() + " is not an http or https address");
  }
  HttpAddress read;
  read.href = url->href();
  read.secure = url->scheme() == "https";
  read.host = url->hostname();
  // An IPv6 host loses its brackets, "[::1]" becoming "::1"; the authority below is taken from the
  // URL and keeps its own form.
  if (read.host.size() > 2 && read.host.front() == '[' && read.host.back() == ']') {
    read.host = read.host.substr(1, read.host.size() - 2);
  }
  read.authority = url->host();
  read.port = url->port_or_default().value_or(read.secure ? 443 : 80);
  read.path_and_query = url->pathname() + url->search();
  return read;
}

}  // namespace orv::core
