// The two reference URLs that pages are compared against, and the URL
// functions built on them:
//   - the site URL: the till site's origin followed by "/", from the build
//     settings; only its origin is ever compared;
//   - the local origin URL: the origin the start page is served from,
//     followed by "/", recorded once at start-up.
// Each function has a form taking the reference URL explicitly (for tests and
// for callers that hold one) and a form using the program's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.hpp"

namespace orv::core {

// Parses a reference URL. A text that is not a URL gives an empty URL, which
// has no host and an opaque origin and so matches no page.
Url parse_reference_url(std::string_view text);

// The site URL, parsed from the build setting on every call.
Url site_url();

// The local origin URL: the value recorded by record_local_origin_url, or,
// before that, the build setting's local origin followed by "/", parsed afresh.
Url local_origin_url();

// Records the local origin URL from the build settings in the process-wide
// write-once cell; later calls change nothing. Safe from any thread.
void record_local_origin_url();
// Records the given URL instead (a host that serves the start page elsewhere).
// Returns false when a value was recorded already; that value stays.
bool record_local_origin_url(Url url);

// "index.html" resolved against the local origin URL.
Url start_page_url(const Url& local_origin);
Url start_page_url();

// Same scheme, same host and same port as the local origin URL, where a port
// not written counts as the scheme's default. Path, query, fragment and
// credentials do not matter.
bool is_local_origin(const Url& url, const Url& local_origin);
bool is_local_origin(const Url& url);

// The URL's origin equals the site URL's origin (an opaque origin equals
// nothing; a blob: URL has the origin of the http(s) URL it wraps).
bool is_site_origin(const Url& url, const Url& site);
bool is_site_origin(const Url& url);

// For a URL on the site origin: its path, then "?" and the query when it has
// one; never the fragment. Nothing for any other URL.
std::optional<std::string> site_location(const Url& url, const Url& site);
std::optional<std::string> site_location(const Url& url);

// The site origin as text: scheme "://" host, ":" port only when not the
// scheme's default; no trailing slash.
std::string site_origin_text(const Url& site);
std::string site_origin_text();

}  // namespace orv::core
