// The host's own scripts for pages of the WebView2 web view, built into the
// program from web/host/.
#pragma once

#include <string>

namespace orv::host {

// The host's page scripts as one text, in the order they go into a page:
// the invoke function over chrome.webview (window.__ORV_IPC__, main frame
// only), then the new-window link guard. The web view puts it into pages
// before the page shell script.
std::string host_page_scripts();

}  // namespace orv::host
