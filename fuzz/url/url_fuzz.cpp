// Fuzzes the URL parser: the data is an input, optionally followed by a line
// break and a base. Beyond not crashing, a parsed URL must serialise to a
// text that parses again to the same URL, and its getters and origin must
// work.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/url/url.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void exercise(const orv::core::Url& url) {
  const std::string href = url.href();
  auto again = orv::core::parse_url(href);
  check(again.ok());
  check(again->href() == href);
  check(*again == url);
  (void)url.origin().serialize();
  std::string pieces = url.protocol() + url.username() + url.password() + url.host() +
                       url.hostname() + url.port() + url.pathname() + url.search() + url.hash();
  check(!pieces.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view input = text;
  std::string_view base_text;
  const bool with_base = text.find('\n') != std::string_view::npos;
  if (with_base) {
    input = text.substr(0, text.find('\n'));
    base_text = text.substr(text.find('\n') + 1);
  }
  if (!with_base) {
    if (auto url = orv::core::parse_url(input)) exercise(*url);
    return 0;
  }
  auto base = orv::core::parse_url(base_text);
  if (!base) return 0;
  exercise(*base);
  if (auto url = orv::core::parse_url(input, &*base)) exercise(*url);
  (void)orv::core::form_urlencode({{std::string(input), std::string(base_text)}});
  return 0;
}
