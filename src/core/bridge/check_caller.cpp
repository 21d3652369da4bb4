#include <string>

#include "core/app/reference_urls.hpp"
#include "core/bridge/command_bridge.hpp"
#include "core/util/log.hpp"
#include "core/url/url.hpp"

namespace orv::core {

Status check_caller(Host& host, const WebViewRef& webview, const Url& local_origin,
                    const Url& site) {
  auto page = host.current_url(webview);
  if (!page) return fail(std::move(page.error()));
  auto url = parse_url(*page);
  if (!url) return fail(std::move(url.error()));
  if (is_local_origin(*url, local_origin)) return success();
  if (is_site_origin(*url, site)) return success();
  log::warn(log::kBridge, "refused a bridge call from " + *page);
  return fail(std::string(kRefusedCallerText));
}

Status check_caller(Host& host, const WebViewRef& webview) {
  return check_caller(host, webview, local_origin_url(), site_url());
}

}  // namespace orv::core
