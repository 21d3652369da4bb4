// Which pages the till window may show: the start page and the till site
// load, other https addresses go to the default browser, the rest is blocked.
// On the way it remembers where the till was last, for recovery.
#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "core/host/host.hpp"
#include "core/url/reference_urls.hpp"

namespace orv::core {

// The path and query of the latest site page that the navigation hook let
// through; "/device" until there is one.
class LastTillLocation {
 public:
  void store(std::string location);
  std::string get() const;

 private:
  mutable std::mutex mutex_;
  std::string location_;
};

class NavigationPolicy {
 public:
  NavigationPolicy(platform::Opener& opener, LastTillLocation& last_location, ReferenceUrls urls)
      : opener_(opener), last_location_(last_location), urls_(std::move(urls)) {}

  // Asked before every navigation of the window; false cancels it.
  bool on_navigation(const std::string& url);
  // Asked for every requested new window; none is ever made.
  void on_new_window(const std::string& url);
  void on_page_load(const std::string& url, PageLoadEvent event);

 private:
  platform::Opener& opener_;
  LastTillLocation& last_location_;
  const ReferenceUrls urls_;
};

// "{origin}{path}" as the page-load line writes it: the origin's
// serialisation, or for an opaque origin scheme "://" host; never the query or
// fragment.
std::string page_load_text(const std::string& url);

}  // namespace orv::core
