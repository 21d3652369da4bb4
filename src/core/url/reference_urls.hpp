// The two reference URLs that pages are compared against, and the URL
// functions built on them:
//   - the site URL: the till site's origin followed by "/"; only its origin
//     is ever compared;
//   - the local origin URL: the origin the start page is served from,
//     followed by "/".
// The program makes its ReferenceUrls once at start-up from the build
// settings and hands the value to everything that compares pages; nothing
// here reads a setting or keeps state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.hpp"

namespace orv::core {

struct ReferenceUrls {
  Url site;
  Url local_origin;
};

// Parses a reference URL. A text that is not a URL gives an empty URL, which
// has no host and an opaque origin and so matches no page.
Url parse_reference_url(std::string_view text);

// From the site URL's text and the local origin's text as the build settings
// write them ("orvtill://localhost", without the final "/").
ReferenceUrls make_reference_urls(std::string_view site_url, std::string_view local_origin);

// "index.html" resolved against the local origin URL.
Url start_page_url(const Url& local_origin);

// Same scheme, same host and same port as the local origin URL, where a port
// not written counts as the scheme's default. Path, query, fragment and
// credentials do not matter.
bool is_local_origin(const Url& url, const Url& local_origin);

// The URL's origin equals the site URL's origin (an opaque origin equals
// nothing; a blob: URL has the origin of the http(s) URL it wraps).
bool is_site_origin(const Url& url, const Url& site);

// For a URL on the site origin: its path, then "?" and the query when it has
// one; never the fragment. Nothing for any other URL.
std::optional<std::string> site_location(const Url& url, const Url& site);

// The site origin as text: scheme "://" host, ":" port only when not the
// scheme's default; no trailing slash.
std::string site_origin_text(const Url& site);

}  // namespace orv::core
