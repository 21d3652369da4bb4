// The host's own scripts for pages of the WebView2 web view, built into the
// program from web/host/.
#pragma once

#include <string>

namespace orv::host {

// The host's main-frame scripts as one text: the invoke function over
// chrome.webview (window.__ORV_IPC__). The web view puts it into the main
// frame before the page shell script.
std::string host_page_scripts();

// The host's scripts for every frame, the main frame's and those inside the
// page: the new-window link guard (opener.js), as the Qt host runs it.
std::string host_frame_scripts();

}  // namespace orv::host
