/*
 * Provides the site URL and the local origin URL and compares page URLs with them. The forms that
 * take a reference URL do the work; the short forms fetch the program's own URL and pass it on.
 * The site URL is parsed at every call, while the local origin comes from a process-wide cell once
 * recorded. A reference text that does not parse becomes an empty URL rather than an error, so the
 * comparisons have to cope with one.
 */
#include "core/app/reference_urls.hpp"

#include <atomic>
#include <mutex>

#include "orv_build_settings.hpp"

namespace orv::core {
namespace {

// The write-once cell: written under the mutex at most once, then published
// through the flag so that readers never take the lock.
struct LocalOriginCell {
  std::mutex write_lock;
  std::atomic<bool> recorded{false};
  // Written before the flag turns true and not again, so a reader that saw true may copy it
  // without the lock.
  Url value;
};

LocalOriginCell& local_origin_cell() {
  static LocalOriginCell cell;
  return cell;
}

Url local_origin_url_from_build() {
  return parse_reference_url(std::string(build::kLocalOrigin) + "/");
}

}  // namespace

Url parse_reference_url(std::string_view text) {
  auto parsed = parse_url(text);
  if (!parsed) return Url{};
  return std::move(parsed).value();
}

Url site_url() { return parse_reference_url(build::kSiteUrl); }

Url local_origin_url() {
  auto& cell = local_origin_cell();
  // Pairs with the release store in record_local_origin_url: a thread that sees true also sees the
  // complete value.
  if (cell.recorded.load(std::memory_order_acquire)) return cell.value;
  return local_origin_url_from_build();
}

bool record_local_origin_url(Url url) {
  auto& cell = local_origin_cell();
  std::lock_guard<std::mutex> lock(cell.write_lock);
  // Relaxed is enough here because the mutex already orders the writers.
  if (cell.recorded.load(std::memory_order_relaxed)) return false;
  cell.value = std::move(url);
  // Set last; raised before the assignment, it would let a reader copy a half-written URL.
  cell.recorded.store(true, std::memory_order_release);
  return true;
}

void record_local_origin_url() { (void)record_local_origin_url(local_origin_url_from_build()); }

Url start_page_url(const Url& local_origin) {
  auto resolved = parse_url("index.html", &local_origin);
  if (!resolved) return Url{};
  return std::move(resolved).value();
}

Url start_page_url() { return start_page_url(local_origin_url()); }

bool is_local_origin(const Url& url, const Url& local_origin) {
  // Without this test an empty page URL could match an empty local origin, since all their parts
  // would be alike.
  if (local_origin.scheme().empty()) return false;  // no usable local origin
  return url.scheme() == local_origin.scheme() &&
         url.host_record() == local_origin.host_record() &&
         url.port_or_default() == local_origin.port_or_default();
}

bool is_local_origin(const Url& url) { return is_local_origin(url, local_origin_url()); }

bool is_site_origin(const Url& url, const Url& site) { return url.origin() == site.origin(); }

bool is_site_origin(const Url& url) { return is_site_origin(url, site_url()); }

std::optional<std::string> site_location(const Url& url, const Url& site) {
  if (!is_site_origin(url, site)) return std::nullopt;
  std::string location = url.pathname();
  // With path /till and query x=1 the result is /till?x=1.
  if (url.query()) location += "?" + *url.query();
  return location;
}

std::optional<std::string> site_location(const Url& url) { return site_location(url, site_url()); }

std::string site_origin_text(const Url& site) { return site.origin().serialize(); }

std::string site_origin_text() { return site_origin_text(site_url()); }

}  // namespace orv::core
