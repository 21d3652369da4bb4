#include <optional>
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

Status check_caller(Host& host, const WebViewRef& webview, const ReferenceUrls& urls,
                    const ParsedUrlText* page_at_call) {
  auto page = host.current_url(webview);
  if (!page) return fail(std::move(page.error()));
  // Nearly always the page still shows what it showed when the call came in:
  // the parse made then is the parse of this text.
  std::optional<Result<Url>> parsed_now;
  const Result<Url>& url = page_at_call != nullptr && page_at_call->text == *page
                               ? page_at_call->url
                               : parsed_now.emplace(parse_url(*page));
  if (!url) return fail(url.error());
  if (is_local_origin(*url, urls.local_origin)) return success();
  if (is_site_origin(*url, urls.site)) return success();
  log::warn(log::kBridge, "refused a bridge call from " + loggable_url(*page, *url));
  return fail(std::string(kRefusedCallerText));
}

}  // namespace orv::core
