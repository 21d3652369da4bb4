#include <string>

#include "core/bridge/command_bridge.hpp"
#include "core/url/reference_urls.hpp"
#include "core/url/url.hpp"
#include "core/util/log.hpp"

namespace orv::core {
namespace {

// The page URL for the log: a user name and password written in it are left
// out, so that credentials never reach the log file.
std::string loggable_url(const std::string& page, const Url& url) {
  if (!url.includes_credentials()) return page;
  std::string href = url.href();
  const auto authority = href.find("://");
  if (authority == std::string::npos) return href;
  const auto start = authority + 3;
  const auto end = href.find_first_of("/?#", start);
  const auto at = href.rfind('@', end == std::string::npos ? href.size() : end);
  if (at == std::string::npos || at < start) return href;
  return href.erase(start, at + 1 - start);
}

}  // namespace

Status check_caller(Host& host, const WebViewRef& webview, const ReferenceUrls& urls) {
  auto page = host.current_url(webview);
  if (!page) return fail(std::move(page.error()));
  auto url = parse_url(*page);
  if (!url) return fail(std::move(url.error()));
  if (is_local_origin(*url, urls.local_origin)) return success();
  if (is_site_origin(*url, urls.site)) return success();
  log::warn(log::kBridge, "refused a bridge call from " + loggable_url(*page, *url));
  return fail(std::string(kRefusedCallerText));
}

}  // namespace orv::core
