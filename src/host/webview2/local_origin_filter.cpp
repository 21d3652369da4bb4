/*
 * Turns one request event of the engine's into a reply built in memory. The URL is first matched
 * against the local origin; then its method and path go to the files object, whose answer is
 * wrapped in a stream and a response object and set on the event. Returning S_OK with no response
 * set means that the request lies elsewhere. Raw pointers from the engine go into a ComRef, so the
 * early returns release what was taken.
 */
#include "host/webview2/local_origin_filter.hpp"

#include <shlwapi.h>

#include "core/url/url.hpp"
#include "core/util/log.hpp"
#include "host/webview2/com_ref.hpp"
#include "host/webview2/engine_text.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

std::optional<std::string> local_request_path(const std::string& uri,
                                              const std::string& local_origin) {
  auto url = core::parse_url(uri);
  auto origin = core::parse_url(local_origin);
  if (!url.ok() || !origin.ok()) return std::nullopt;
  // Opaque origins are refused before the comparison, because they serialize to the same text,
  // "null", and would otherwise match each other.
  if (url->origin().is_opaque() || url->origin().serialize() != origin->origin().serialize()) {
    return std::nullopt;
  }
  return url->pathname();
}

std::string response_header_lines(const LocalResponse& response) {
  std::string lines;
  if (!response.content_type.empty()) lines += "Content-Type: " + response.content_type;
  // A 405 names the methods that do work. With the type text/plain the result is "Content-Type:
  // text/plain", CR LF, "Allow: GET, HEAD"; without a type, Allow stands alone with no line break
  // before it.
  if (response.status == 405) {
    if (!lines.empty()) lines += "\r\n";
    lines += "Allow: GET, HEAD";
  }
  return lines;
}

HRESULT answer_local_request(ICoreWebView2Environment& environment, const LocalOriginFiles& files,
                             const std::string& local_origin,
                             ICoreWebView2WebResourceRequestedEventArgs& request_event) {
  ICoreWebView2WebResourceRequest* raw_request = nullptr;
  HRESULT result = request_event.get_Request(&raw_request);
  if (FAILED(result)) return result;
  auto request = ComRef<ICoreWebView2WebResourceRequest>::adopt(raw_request);
  if (!request) return E_POINTER;
  auto uri = engine_text(request.get(), &ICoreWebView2WebResourceRequest::get_Uri);
  auto method = engine_text(request.get(), &ICoreWebView2WebResourceRequest::get_Method);
  if (!uri.ok() || !method.ok()) return E_FAIL;
  const auto path = local_request_path(*uri, local_origin);
  if (!path) return S_OK;

  const LocalResponse answer = files.respond(*method, *path);
  // The stream holds its own copy of the body.
  auto content = ComRef<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
  if (!content) return E_OUTOFMEMORY;
  ICoreWebView2WebResourceResponse* raw_response = nullptr;
  result = environment.CreateWebResourceResponse(
      content.get(), answer.status, platform::to_wide(answer.reason).c_str(),
      platform::to_wide(response_header_lines(answer)).c_str(), &raw_response);
  if (FAILED(result)) {
    core::log::error(core::log::kLib, "the start page file " + *path + " could not be answered: " +
                                          platform::hresult_text(result));
    return result;
  }
  auto response = ComRef<ICoreWebView2WebResourceResponse>::adopt(raw_response);
  // The event keeps a reference of its own to the response, so the one held here can go at return.
  return request_event.put_Response(response.get());
}

}  // namespace orv::host
