// The local origin on WebView2: the engine asks the host for every request
// under it (a web resource filter), and the host answers each from the
// embedded start page files, so none of them reaches the network.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "WebView2.h"
#include "host/common/local_origin_files.hpp"

namespace orv::host {

// The path of `uri` when it lies in `local_origin` (same scheme, host and
// port), query and fragment left out; nothing for any other URL.
std::optional<std::string> local_request_path(const std::string& uri,
                                              const std::string& local_origin);

// The response's header lines for the engine ("Name: value", CR LF between).
std::string response_header_lines(const LocalResponse& response);

// Answers one request the filter caught, when it is one for the local
// origin: the request's method and path go to `files`, its answer goes back
// through the environment's response object. A request elsewhere is left to
// the engine.
HRESULT answer_local_request(ICoreWebView2Environment& environment, const LocalOriginFiles& files,
                             const std::string& local_origin,
                             ICoreWebView2WebResourceRequestedEventArgs& request_event);

}  // namespace orv::host
