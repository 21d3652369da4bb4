#include "core/shell/navigation_policy.hpp"

#include "core/url/url.hpp"
#include "core/util/log.hpp"

namespace orv::core {

void LastTillLocation::store(std::string location) {
  std::lock_guard lock(mutex_);
  location_ = std::move(location);
}

std::string LastTillLocation::get() const {
  std::string copy;
  {
    std::lock_guard lock(mutex_);
    copy = location_;
  }
  return copy.empty() ? std::string("/device") : copy;
}

bool NavigationPolicy::on_navigation(const std::string& url_text) {
  auto url = parse_url(url_text);
  if (url.ok()) {
    if (is_local_origin(*url, urls_.local_origin)) return true;
    if (auto location = site_location(*url, urls_.site)) {
      last_location_.store(*location);
      return true;
    }
  }
  // Compared as whole texts: about:blank with a query or fragment is blocked.
  if (url_text == "about:blank" || url_text == "about:srcdoc") return true;
  if (url.ok() && url->scheme() == "https") {
    log::info(log::kShell, "opening " + url->href() + " in the default browser");
    (void)opener_.open_url(url->href());
    return false;
  }
  log::warn(log::kShell, "blocked navigation to " + (url.ok() ? url->href() : url_text));
  return false;
}

void NavigationPolicy::on_new_window(const std::string& url_text) {
  auto url = parse_url(url_text);
  if (url.ok() && url->scheme() == "https" && !is_site_origin(*url, urls_.site)) {
    (void)opener_.open_url(url->href());
  }
  // No window is ever made, whatever was asked.
}

void NavigationPolicy::on_page_load(const std::string& url, PageLoadEvent event) {
  if (event != PageLoadEvent::Finished) return;
  log::info(log::kShell, "page loaded: " + page_load_text(url));
}

std::string page_load_text(const std::string& url_text) {
  auto url = parse_url(url_text);
  if (!url.ok()) return url_text;
  // A blob: URL's path is the whole URL it wraps, and its origin is that
  // URL's: origin and path together would write the address twice. It is
  // written once, as it is, still without its query and fragment.
  if (url->scheme() == "blob") return "blob:" + std::string(url->pathname());
  auto origin = url->origin();
  std::string text = origin.is_opaque()
                         ? std::string(url->scheme()) + "://" + url->hostname()
                         : origin.serialize();
  return text + url->pathname();
}

}  // namespace orv::core
