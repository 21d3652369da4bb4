/*
 * Builds the site and local origin URLs from text and answers whether a page belongs to either.
 * Parse failures become empty URLs instead of errors, so the comparisons have to cope with those.
 */
#include "core/url/reference_urls.hpp"

#include <utility>

namespace orv::core {

Url parse_reference_url(std::string_view text) {
  auto parsed = parse_url(text);
  if (!parsed) return Url{};
  return std::move(parsed).value();
}

ReferenceUrls make_reference_urls(std::string_view site_url, std::string_view local_origin) {
  return ReferenceUrls{parse_reference_url(site_url),
                       parse_reference_url(std::string(local_origin) + "/")};
}

Url start_page_url(const Url& local_origin) {
  auto resolved = parse_url("index.html", &local_origin);
  if (!resolved) return Url{};
  return std::move(resolved).value();
}

bool is_local_origin(const Url& url, const Url& local_origin) {
  // An empty URL has an empty scheme too, so without this test it could match an empty local
  // origin.
  if (local_origin.scheme().empty()) return false;  // no usable local origin
  return url.scheme() == local_origin.scheme() &&
         url.host_record() == local_origin.host_record() &&
         url.port_or_default() == local_origin.port_or_default();
}

bool is_site_origin(const Url& url, const Url& site) { return url.origin() == site.origin(); }

std::optional<std::string> site_location(const Url& url, const Url& site) {
  if (!is_site_origin(url, site)) return std::nullopt;
  std::string location = url.pathname();
  // A query that is present but empty still adds its "?", so "/a?" and "/a" stay distinct.
  if (url.query()) location += "?" + *url.query();
  return location;
}

std::string site_origin_text(const Url& site) { return site.origin().serialize(); }

}  // namespace orv::core
