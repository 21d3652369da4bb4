// Scripted event arguments and resource objects of the fake engine: each
// holds what the test gives the host, and records what the host sets.
#pragma once

#include <string>
#include <vector>

#include "WebView2.h"
#include "fake_com.hpp"

namespace orv::testing {

// Lets a test play the engine's side of a WebView2 event: it builds an argument object with the
// values the host is to see, passes it to the host's handler, and afterwards looks at the public
// fields that the setters wrote. Strings are kept as std::string and go out through give_text,
// while the resource request goes out through give_object. Constructors name the interface ids for
// FakeCom, and interface methods without a scripted answer are listed with ORV_FAKE_UNUSED, which
// keeps the classes concrete. State lives in each object, so a fresh one is needed to start from
// the defaults.
class FakeNavigationStartingArgs final : public FakeCom<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit FakeNavigationStartingArgs(std::string uri_in)
      : FakeCom({&IID_ICoreWebView2NavigationStartingEventArgs}), uri(std::move(uri_in)) {}
  std::string uri;
  bool cancel = false;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_text(uri, out); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override {
    *out = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    // BOOL is an int, so any nonzero value counts as true: put_Cancel(2) stores true, and
    // get_Cancel then gives 1.
    cancel = value != FALSE;
    return S_OK;
  }
  ORV_FAKE_UNUSED(get_IsUserInitiated, BOOL*)
  ORV_FAKE_UNUSED(get_IsRedirected, BOOL*)
  ORV_FAKE_UNUSED(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
  ORV_FAKE_UNUSED(get_NavigationId, UINT64*)
};

class FakeNewWindowArgs final : public FakeCom<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit FakeNewWindowArgs(std::string uri_in)
      : FakeCom({&IID_ICoreWebView2NewWindowRequestedEventArgs}), uri(std::move(uri_in)) {}
  std::string uri;
  bool handled = false;
  // Records only that put_NewWindow was called. The view passed in is neither kept nor compared,
  // so a null one sets the flag too.
  bool new_window_given = false;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_text(uri, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    new_window_given = true;
    return S_OK;
  }
  ORV_FAKE_UNUSED(get_NewWindow, ICoreWebView2**)
  ORV_FAKE_UNUSED(get_IsUserInitiated, BOOL*)
  ORV_FAKE_UNUSED(GetDeferral, ICoreWebView2Deferral**)
  ORV_FAKE_UNUSED(get_WindowFeatures, ICoreWebView2WindowFeatures**)
};

// Has no values to script: a test uses it only to make the event arrive.
class FakeContentLoadingArgs final : public FakeCom<ICoreWebView2ContentLoadingEventArgs> {
 public:
  FakeContentLoadingArgs() : FakeCom({&IID_ICoreWebView2ContentLoadingEventArgs}) {}
  ORV_FAKE_UNUSED(get_IsErrorPage, BOOL*)
  ORV_FAKE_UNUSED(get_NavigationId, UINT64*)
};

class FakeNavigationCompletedArgs final
    : public FakeCom<ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  // Both ids are named because the second interface extends the first and adds get_HttpStatusCode.
  // With the defaults, the status reads without error and no HTTP response is reported.
  FakeNavigationCompletedArgs(bool is_success_in, int status_in, HRESULT status_result_in = S_OK,
                              int http_status_in = 0)
      : FakeCom({&IID_ICoreWebView2NavigationCompletedEventArgs,
                 &IID_ICoreWebView2NavigationCompletedEventArgs2}),
        is_success(is_success_in),
        status(status_in),
        status_result(status_result_in),
        http_status(http_status_in) {}
  // Nothing ties this to status or http_status, so a test that sets the fields itself must choose
  // a combination that makes sense.
  bool is_success;
  // Kept as an int and cast only when read, so a test can also script a number the enum does not
  // name.
  int status;
  HRESULT status_result;  // what reading the status gives
  int http_status;        // 0: no HTTP response (a network failure)

  // A top-level navigation that got an HTTP response, as the engine reports
  // it: a 4xx or 5xx answer ends on an error page, so the navigation did not
  // succeed, and no network error stands behind it.
  static host::ComRef<FakeNavigationCompletedArgs> http_response(int code) {
    // 399 and below count as success: 204 gives is_success true, 404 gives false with http_status
    // 404. The error status is UNKNOWN in both cases, so a host has to read the HTTP code to tell
    // why a page failed. The code is not range-checked.
    return make_fake<FakeNavigationCompletedArgs>(code < 400, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                                                  S_OK, code);
  }

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
    *out = is_success ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    // A scripted failure returns before the out value is written, so the caller's variable keeps
    // what it held. Only failure codes take this path: S_FALSE would go on and come back as S_OK.
    if (FAILED(status_result)) return status_result;
    *out = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* out) override {
    // Having no HTTP response is not an error here: the caller gets S_OK and the value 0.
    if (out == nullptr) return E_POINTER;
    *out = http_status;
    return S_OK;
  }
  ORV_FAKE_UNUSED(get_NavigationId, UINT64*)
};

class FakeProcessFailedArgs final : public FakeCom<ICoreWebView2ProcessFailedEventArgs> {
 public:
  // Neither argument has a default, so a test that wants a readable kind must pass S_OK itself.
  FakeProcessFailedArgs(int kind_in, HRESULT kind_result_in)
      : FakeCom({&IID_ICoreWebView2ProcessFailedEventArgs}),
        kind(kind_in),
        kind_result(kind_result_in) {}
  int kind;
  HRESULT kind_result;  // what reading the kind gives

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    // As with the navigation status, a scripted failure leaves the out value untouched, which
    // shows whether the host checks the result before using the kind.
    if (FAILED(kind_result)) return kind_result;
    *out = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
    return S_OK;
  }
};

class FakeBrowserExitedArgs final : public FakeCom<ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit FakeBrowserExitedArgs(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_in)
      : FakeCom({&IID_ICoreWebView2BrowserProcessExitedEventArgs}), kind(kind_in) {}
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind;
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* out) override {
    *out = kind;
    return S_OK;
  }
  // The id is the same for every instance, so two exits cannot be told apart by it.
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) override {
    *out = 4242;
    return S_OK;
  }
};

// Based on plain IUnknown with no further ids, because the new-version event passes its arguments
// as an IUnknown that carries no data.
class FakeNewVersionArgs final : public FakeCom<IUnknown> {
 public:
  FakeNewVersionArgs() : FakeCom({}) {}
};

class FakeWebMessageArgs final : public FakeCom<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeWebMessageArgs(std::string source_in, std::string json_in)
      : FakeCom({&IID_ICoreWebView2WebMessageReceivedEventArgs}),
        source(std::move(source_in)),
        json(std::move(json_in)) {}
  std::string source;
  // Handed out as given, without parsing, so a message that is a JSON string must include its own
  // quotes.
  std::string json;
  int reads = 0;  // how often the host read the message body

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give_text(source, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    // Counted before the text is given, so a failed read counts as well. Reading the source does
    // not count: a host that turns a message away by its source alone leaves this at 0.
    ++reads;
    return give_text(json, out);
  }
  ORV_FAKE_UNUSED(TryGetWebMessageAsString, LPWSTR*)
};

// Method and URI reach the host exactly as the test wrote them; a lower-case "get" stays
// lower-case.
class FakeResourceRequest final : public FakeCom<ICoreWebView2WebResourceRequest> {
 public:
  FakeResourceRequest(std::string uri_in, std::string method_in)
      : FakeCom({&IID_ICoreWebView2WebResourceRequest}),
        uri(std::move(uri_in)),
        method(std::move(method_in)) {}
  std::string uri;
  std::string method;

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_text(uri, out); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return give_text(method, out); }
  ORV_FAKE_UNUSED(put_Uri, LPCWSTR)
  ORV_FAKE_UNUSED(put_Method, LPCWSTR)
  ORV_FAKE_UNUSED(get_Content, IStream**)
  ORV_FAKE_UNUSED(put_Content, IStream*)
  ORV_FAKE_UNUSED(get_Headers, ICoreWebView2HttpRequestHeaders**)
};

// A response as the environment made it for the host.
class FakeResourceResponse final : public FakeCom<ICoreWebView2WebResourceResponse> {
 public:
  FakeResourceResponse(int status_in, std::string reason_in, std::string headers_in,
                       std::string body_in)
      : FakeCom({&IID_ICoreWebView2WebResourceResponse}),
        status(status_in),
        reason(std::move(reason_in)),
        headers(std::move(headers_in)),
        body(std::move(body_in)) {}
  int status;
  std::string reason;
  std::string headers;
  // Neither the body nor the headers can be read through the interface here, so a test needs the
  // concrete type to check them.
  std::string body;

  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override {
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) override {
    return give_text(reason, out);
  }
  ORV_FAKE_UNUSED(get_Content, IStream**)
  ORV_FAKE_UNUSED(put_Content, IStream*)
  ORV_FAKE_UNUSED(get_Headers, ICoreWebView2HttpResponseHeaders**)
  ORV_FAKE_UNUSED(put_StatusCode, int)
  ORV_FAKE_UNUSED(put_ReasonPhrase, LPCWSTR)
};

class FakeResourceRequestedArgs final : public FakeCom<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  FakeResourceRequestedArgs(std::string uri, std::string method)
      : FakeCom({&IID_ICoreWebView2WebResourceRequestedEventArgs}),
        request(make_fake<FakeResourceRequest>(std::move(uri), std::move(method))) {}
  // Made once in the constructor and held by these arguments, so repeated get_Request calls
  // concern the same request.
  host::ComRef<FakeResourceRequest> request;
  // Held by its interface type, so reading fields such as the body takes a cast to the concrete
  // fake. A second put_Response replaces the first.
  host::ComRef<ICoreWebView2WebResourceResponse> response;  // what the host put

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    return give_object(request, out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    // The pointer is only lent for the call, so a reference is taken to let the test inspect the
    // response after the host has released its own.
    response = host::ComRef<ICoreWebView2WebResourceResponse>::share(value);
    return S_OK;
  }
  ORV_FAKE_UNUSED(get_Response, ICoreWebView2WebResourceResponse**)
  ORV_FAKE_UNUSED(GetDeferral, ICoreWebView2Deferral**)
  ORV_FAKE_UNUSED(get_ResourceContext, COREWEBVIEW2_WEB_RESOURCE_CONTEXT*)
};

}  // namespace orv::testing
