// A scripted stand-in for the WebView2 engine: environment, controller, web
// view, settings and frames. It records what the host sets and registers,
// and the test fires the engine's events at the handlers the host gave it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WebView2.h"
#include "engine_loop.hpp"
#include "fake_com.hpp"
#include "fake_event_args.hpp"

namespace orv::testing {

class FakeSettings final : public FakeCom<ICoreWebView2Settings6> {
 public:
  // The newest settings interface this engine offers: 6 for a current one,
  // 2 for one too old for ICoreWebView2Settings3 (browser keys) and the
  // touch settings of 5 and 6.
  static constexpr int kNewest = 6;
  explicit FakeSettings(int newest)
      : FakeCom({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                 &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                 &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6}) {
    const IID* versions[] = {&IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                             &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6};
    for (int version = 3; version <= kNewest; ++version) {
      if (version > newest) withdraw(*versions[version - 3]);
    }
  }
  // The settings the host put, by name; a setting never put is missing.
  std::map<std::string, bool> put;
  // The settings the page shown now runs with: the engine takes what was put
  // when a top-level navigation starts, so a setting put after that applies
  // only from the next one.
  std::map<std::string, bool> in_effect;
  // The settings whose put_ fails with E_FAIL.
  std::set<std::string> refuse;

  // A top-level navigation starts: what was put applies from now on.
  void take_effect() { in_effect = put; }

#define ORV_FAKE_SETTING(name)                                    \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* out) override {      \
    *out = put.count(#name) != 0 && put.at(#name) ? TRUE : FALSE; \
    return S_OK;                                                  \
  }                                                               \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {     \
    if (refuse.count(#name) != 0) return E_FAIL;                  \
    put[#name] = value != FALSE;                                  \
    return S_OK;                                                  \
  }
  ORV_FAKE_SETTING(IsScriptEnabled)
  ORV_FAKE_SETTING(IsWebMessageEnabled)
  ORV_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  ORV_FAKE_SETTING(IsStatusBarEnabled)
  ORV_FAKE_SETTING(AreDevToolsEnabled)
  ORV_FAKE_SETTING(AreDefaultContextMenusEnabled)
  ORV_FAKE_SETTING(AreHostObjectsAllowed)
  ORV_FAKE_SETTING(IsZoomControlEnabled)
  ORV_FAKE_SETTING(IsBuiltInErrorPageEnabled)
  ORV_FAKE_SETTING(AreBrowserAcceleratorKeysEnabled)
  ORV_FAKE_SETTING(IsPasswordAutosaveEnabled)
  ORV_FAKE_SETTING(IsGeneralAutofillEnabled)
  ORV_FAKE_SETTING(IsPinchZoomEnabled)
  ORV_FAKE_SETTING(IsSwipeNavigationEnabled)
#undef ORV_FAKE_SETTING
  ORV_FAKE_UNUSED(get_UserAgent, LPWSTR*)
  ORV_FAKE_UNUSED(put_UserAgent, LPCWSTR)
};

// A frame inside the page, with the message event of ICoreWebView2Frame2.
class FakeFrame final : public FakeCom<ICoreWebView2Frame2> {
 public:
  FakeFrame() : FakeCom({&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2}) {}
  FakeEvent<ICoreWebView2FrameWebMessageReceivedEventHandler> web_message_received;

  // The frame's page posts a message, as the engine reports it.
  HRESULT post_message(const std::string& source, const std::string& json) {
    auto args = make_fake<FakeWebMessageArgs>(source, json);
    return web_message_received.fire(static_cast<ICoreWebView2Frame*>(this), args.get());
  }

  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return web_message_received.add(handler, token);
  }
  ORV_FAKE_UNUSED(remove_WebMessageReceived, EventRegistrationToken)
  ORV_FAKE_UNUSED(get_Name, LPWSTR*)
  ORV_FAKE_UNUSED_EVENT(NameChanged, ICoreWebView2FrameNameChangedEventHandler)
  ORV_FAKE_UNUSED(AddHostObjectToScriptWithOrigins, LPCWSTR, VARIANT*, UINT32, LPCWSTR*)
  ORV_FAKE_UNUSED(RemoveHostObjectFromScript, LPCWSTR)
  ORV_FAKE_UNUSED_EVENT(Destroyed, ICoreWebView2FrameDestroyedEventHandler)
  ORV_FAKE_UNUSED(IsDestroyed, BOOL*)
  ORV_FAKE_UNUSED_EVENT(NavigationStarting, ICoreWebView2FrameNavigationStartingEventHandler)
  ORV_FAKE_UNUSED_EVENT(ContentLoading, ICoreWebView2FrameContentLoadingEventHandler)
  ORV_FAKE_UNUSED_EVENT(NavigationCompleted, ICoreWebView2FrameNavigationCompletedEventHandler)
  ORV_FAKE_UNUSED_EVENT(DOMContentLoaded, ICoreWebView2FrameDOMContentLoadedEventHandler)
  ORV_FAKE_UNUSED(ExecuteScript, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*)
  ORV_FAKE_UNUSED(PostWebMessageAsJson, LPCWSTR)
  ORV_FAKE_UNUSED(PostWebMessageAsString, LPCWSTR)
};

class FakeFrameCreatedArgs final : public FakeCom<ICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FakeFrameCreatedArgs(host::ComRef<FakeFrame> frame_in)
      : FakeCom({&IID_ICoreWebView2FrameCreatedEventArgs}), frame(std::move(frame_in)) {}
  host::ComRef<FakeFrame> frame;
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** out) override {
    return give_object(frame, out);
  }
};

class FakeWebView final : public FakeCom<ICoreWebView2_22> {
 public:
  // The newest web view interface this engine offers: 22 for a current one
  // (with the resource filter for every request source), 4 for one with
  // frame events but without that filter, 3 for one without frame events.
  static constexpr int kNewest = 22;
  FakeWebView(host::ComRef<FakeSettings> settings_in, int newest)
      : FakeCom({&IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,
                 &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,
                 &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,
                 &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
                 &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
                 &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
                 &IID_ICoreWebView2_19, &IID_ICoreWebView2_20, &IID_ICoreWebView2_21,
                 &IID_ICoreWebView2_22}),
        settings(std::move(settings_in)) {
    const IID* versions[] = {&IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
                             &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,
                             &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10,
                             &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13,
                             &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
                             &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19,
                             &IID_ICoreWebView2_20, &IID_ICoreWebView2_21, &IID_ICoreWebView2_22};
    for (int version = 2; version <= kNewest; ++version) {
      if (version > newest) withdraw(*versions[version - 2]);
    }
  }

  // The calls that fail with E_FAIL, by name ("ProcessFailed" for its
  // add_ method), as an engine in trouble would.
  std::set<std::string> refuse;

  // --- what the host did -------------------------------------------------
  host::ComRef<FakeSettings> settings;
  std::string source;                         // what get_Source reports
  std::vector<std::string> navigated;         // Navigate's URLs
  std::vector<std::string> document_scripts;  // AddScriptToExecuteOnDocumentCreated
  // Document scripts whose completion the engine has delivered: only those
  // run in a document created from then on.
  std::size_t scripts_ready = 0;
  // What each Navigate found: the settings it applied and the scripts ready.
  struct NavigationRecord {
    std::string url;
    std::map<std::string, bool> settings;
    std::size_t scripts_ready = 0;
  };
  std::vector<NavigationRecord> navigations;
  // What AddScriptToExecuteOnDocumentCreated's completion reports.
  HRESULT script_outcome = S_OK;
  std::vector<std::string> executed;     // ExecuteScript
  std::vector<std::string> posted_json;  // PostWebMessageAsJson
  struct ResourceFilter {
    std::string uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    // The request sources it covers: what the newer call named, or what the
    // first call covers (the main frame's document and same-origin frames).
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources;
  };
  std::vector<ResourceFilter> resource_filters;

  FakeEvent<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  FakeEvent<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  FakeEvent<ICoreWebView2ContentLoadingEventHandler> content_loading;
  FakeEvent<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  FakeEvent<ICoreWebView2ProcessFailedEventHandler> process_failed;
  FakeEvent<ICoreWebView2WebMessageReceivedEventHandler> web_message_received;
  FakeEvent<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  FakeEvent<ICoreWebView2FrameCreatedEventHandler> frame_created;

  // --- what the engine does ----------------------------------------------
  template <typename Args, typename Event, typename... Values>
  HRESULT raise(Event& event, host::ComRef<Args>& args, Values&&... values) {
    args = make_fake<Args>(std::forward<Values>(values)...);
    return event.fire(static_cast<ICoreWebView2*>(this), args.get());
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    return give_object(settings, out);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give_text(source, out); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigated.push_back(text_of(uri));
    // A new top-level navigation: the settings put so far apply to it.
    settings->take_effect();
    navigations.push_back({navigated.back(), settings->in_effect, scripts_ready});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    if (refuse.count("AddScriptToExecuteOnDocumentCreated") != 0) return E_FAIL;
    document_scripts.push_back(text_of(script));
    const std::wstring id = L"script-" + std::to_wstring(document_scripts.size());
    auto handler =
        host::ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(done);
    auto self = host::ComRef<FakeWebView>::share(this);
    const HRESULT outcome = script_outcome;
    // The script is added once its completion has run, from the message loop.
    EngineLoop::later([self, handler, outcome, id] {
      if (SUCCEEDED(outcome)) ++self->scripts_ready;
      if (handler) handler->Invoke(outcome, SUCCEEDED(outcome) ? id.c_str() : nullptr);
    });
    return S_OK;
  }
  // The document the window shows, as its own scripts see its location:
  // the page a navigation ended on, or for one that ended on the engine's
  // built-in error page (a network failure, or an HTTP error status whose
  // response had no body) that page's internal address. Empty: the blank
  // document a new web view starts with.
  std::string document_url;
  static constexpr char kErrorPageUrl[] = "chrome-error://chromewebdata/";
  // What ExecuteScript's completion reports; a failed run gives no result.
  HRESULT script_run_outcome = S_OK;

  // A top-level navigation to `url` got an HTTP response with `code`, as
  // the engine completes it: a 4xx or 5xx response with a body shows the
  // site's page, one without shows the engine's error page, and both end
  // with IsSuccess FALSE and the code in HttpStatusCode.
  HRESULT complete_http_navigation(const std::string& url, int code, bool with_body) {
    source = url;
    document_url = code >= 400 && !with_body ? kErrorPageUrl : url;
    auto args = FakeNavigationCompletedArgs::http_response(code);
    return navigation_completed.fire(static_cast<ICoreWebView2*>(this), args.get());
  }
  // A top-level navigation to `url` failed before any response: the engine
  // shows its error page.
  HRESULT complete_failed_navigation(const std::string& url, int status) {
    source = url;
    document_url = kErrorPageUrl;
    auto args = make_fake<FakeNavigationCompletedArgs>(false, status);
    return navigation_completed.fire(static_cast<ICoreWebView2*>(this), args.get());
  }

  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
    if (refuse.count("ExecuteScript") != 0) return E_FAIL;
    executed.push_back(text_of(script));
    auto handler = host::ComRef<ICoreWebView2ExecuteScriptCompletedHandler>::share(done);
    const HRESULT outcome = script_run_outcome;
    // The script's result as JSON, as the document stands when it runs.
    const std::wstring answer = platform::to_wide(script_answer(executed.back()));
    EngineLoop::later([handler, outcome, answer] {
      if (handler) handler->Invoke(outcome, SUCCEEDED(outcome) ? answer.c_str() : nullptr);
    });
    return S_OK;
  }

  // The renderer stops answering: the engine reports it, and again every
  // `every` while it stays so, until renderer_answers().
  void hang_renderer(std::chrono::milliseconds every) {
    hung_ = true;
    report_hang(host::ComRef<FakeWebView>::share(this), every);
  }
  void renderer_answers() { hung_ = false; }
  int hang_reports = 0;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    posted_json.push_back(text_of(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    if (refuse.count("AddWebResourceRequestedFilter") != 0) return E_FAIL;
    resource_filters.push_back(
        {text_of(uri), context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override {
    if (refuse.count("AddWebResourceRequestedFilterWithRequestSourceKinds") != 0) return E_FAIL;
    resource_filters.push_back({text_of(uri), context, sources});
    return S_OK;
  }

#define ORV_FAKE_EVENT(name, member, Handler)                                                      \
  HRESULT STDMETHODCALLTYPE add_##name(Handler* handler, EventRegistrationToken* token) override { \
    if (refuse.count(#name) != 0) return E_FAIL;                                                   \
    return member.add(handler, token);                                                             \
  }                                                                                                \
  ORV_FAKE_UNUSED(remove_##name, EventRegistrationToken)
  ORV_FAKE_EVENT(NavigationStarting, navigation_starting,
                 ICoreWebView2NavigationStartingEventHandler)
  ORV_FAKE_EVENT(NewWindowRequested, new_window_requested,
                 ICoreWebView2NewWindowRequestedEventHandler)
  ORV_FAKE_EVENT(ContentLoading, content_loading, ICoreWebView2ContentLoadingEventHandler)
  ORV_FAKE_EVENT(NavigationCompleted, navigation_completed,
                 ICoreWebView2NavigationCompletedEventHandler)
  ORV_FAKE_EVENT(ProcessFailed, process_failed, ICoreWebView2ProcessFailedEventHandler)
  ORV_FAKE_EVENT(WebMessageReceived, web_message_received,
                 ICoreWebView2WebMessageReceivedEventHandler)
  ORV_FAKE_EVENT(WebResourceRequested, web_resource_requested,
                 ICoreWebView2WebResourceRequestedEventHandler)
  ORV_FAKE_EVENT(FrameCreated, frame_created, ICoreWebView2FrameCreatedEventHandler)
#undef ORV_FAKE_EVENT

  ORV_FAKE_UNUSED(NavigateToString, LPCWSTR)
  ORV_FAKE_UNUSED_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  ORV_FAKE_UNUSED_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  ORV_FAKE_UNUSED_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  ORV_FAKE_UNUSED_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  ORV_FAKE_UNUSED_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  ORV_FAKE_UNUSED_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  ORV_FAKE_UNUSED(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
  ORV_FAKE_UNUSED(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                  ICoreWebView2CapturePreviewCompletedHandler*)
  ORV_FAKE_UNUSED(Reload, void)
  ORV_FAKE_UNUSED(PostWebMessageAsString, LPCWSTR)
  ORV_FAKE_UNUSED(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  ORV_FAKE_UNUSED(get_BrowserProcessId, UINT32*)
  ORV_FAKE_UNUSED(get_CanGoBack, BOOL*)
  ORV_FAKE_UNUSED(get_CanGoForward, BOOL*)
  ORV_FAKE_UNUSED(GoBack, void)
  ORV_FAKE_UNUSED(GoForward, void)
  ORV_FAKE_UNUSED(GetDevToolsProtocolEventReceiver, LPCWSTR,
                  ICoreWebView2DevToolsProtocolEventReceiver**)
  ORV_FAKE_UNUSED(Stop, void)
  ORV_FAKE_UNUSED_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  ORV_FAKE_UNUSED(get_DocumentTitle, LPWSTR*)
  ORV_FAKE_UNUSED(AddHostObjectToScript, LPCWSTR, VARIANT*)
  ORV_FAKE_UNUSED(RemoveHostObjectFromScript, LPCWSTR)
  ORV_FAKE_UNUSED(OpenDevToolsWindow, void)
  ORV_FAKE_UNUSED_EVENT(ContainsFullScreenElementChanged,
                        ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  ORV_FAKE_UNUSED(get_ContainsFullScreenElement, BOOL*)
  ORV_FAKE_UNUSED(RemoveWebResourceRequestedFilter, const LPCWSTR,
                  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT)
  ORV_FAKE_UNUSED_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
  // ICoreWebView2_2
  ORV_FAKE_UNUSED_EVENT(WebResourceResponseReceived,
                        ICoreWebView2WebResourceResponseReceivedEventHandler)
  ORV_FAKE_UNUSED(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
  ORV_FAKE_UNUSED_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  ORV_FAKE_UNUSED(get_CookieManager, ICoreWebView2CookieManager**)
  ORV_FAKE_UNUSED(get_Environment, ICoreWebView2Environment**)
  // ICoreWebView2_3
  ORV_FAKE_UNUSED(TrySuspend, ICoreWebView2TrySuspendCompletedHandler*)
  ORV_FAKE_UNUSED(Resume, void)
  ORV_FAKE_UNUSED(get_IsSuspended, BOOL*)
  ORV_FAKE_UNUSED(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR,
                  COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
  ORV_FAKE_UNUSED(ClearVirtualHostNameToFolderMapping, LPCWSTR)
  // ICoreWebView2_4
  ORV_FAKE_UNUSED_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
  // ICoreWebView2_5
  ORV_FAKE_UNUSED_EVENT(ClientCertificateRequested,
                        ICoreWebView2ClientCertificateRequestedEventHandler)
  // ICoreWebView2_6
  ORV_FAKE_UNUSED(OpenTaskManagerWindow, void)
  // ICoreWebView2_7
  ORV_FAKE_UNUSED(PrintToPdf, LPCWSTR, ICoreWebView2PrintSettings*,
                  ICoreWebView2PrintToPdfCompletedHandler*)
  // ICoreWebView2_8
  ORV_FAKE_UNUSED_EVENT(IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler)
  ORV_FAKE_UNUSED(get_IsMuted, BOOL*)
  ORV_FAKE_UNUSED(put_IsMuted, BOOL)
  ORV_FAKE_UNUSED_EVENT(IsDocumentPlayingAudioChanged,
                        ICoreWebView2IsDocumentPlayingAudioChangedEventHandler)
  ORV_FAKE_UNUSED(get_IsDocumentPlayingAudio, BOOL*)
  // ICoreWebView2_9
  ORV_FAKE_UNUSED_EVENT(IsDefaultDownloadDialogOpenChanged,
                        ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler)
  ORV_FAKE_UNUSED(get_IsDefaultDownloadDialogOpen, BOOL*)
  ORV_FAKE_UNUSED(OpenDefaultDownloadDialog, void)
  ORV_FAKE_UNUSED(CloseDefaultDownloadDialog, void)
  ORV_FAKE_UNUSED(get_DefaultDownloadDialogCornerAlignment,
                  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*)
  ORV_FAKE_UNUSED(put_DefaultDownloadDialogCornerAlignment,
                  COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT)
  ORV_FAKE_UNUSED(get_DefaultDownloadDialogMargin, POINT*)
  ORV_FAKE_UNUSED(put_DefaultDownloadDialogMargin, POINT)
  // ICoreWebView2_10
  ORV_FAKE_UNUSED_EVENT(BasicAuthenticationRequested,
                        ICoreWebView2BasicAuthenticationRequestedEventHandler)
  // ICoreWebView2_11
  ORV_FAKE_UNUSED(CallDevToolsProtocolMethodForSession, LPCWSTR, LPCWSTR, LPCWSTR,
                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  ORV_FAKE_UNUSED_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
  // ICoreWebView2_12
  ORV_FAKE_UNUSED_EVENT(StatusBarTextChanged, ICoreWebView2StatusBarTextChangedEventHandler)
  ORV_FAKE_UNUSED(get_StatusBarText, LPWSTR*)
  // ICoreWebView2_13
  ORV_FAKE_UNUSED(get_Profile, ICoreWebView2Profile**)
  // ICoreWebView2_14
  ORV_FAKE_UNUSED_EVENT(ServerCertificateErrorDetected,
                        ICoreWebView2ServerCertificateErrorDetectedEventHandler)
  ORV_FAKE_UNUSED(ClearServerCertificateErrorActions,
                  ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler*)
  // ICoreWebView2_15
  ORV_FAKE_UNUSED_EVENT(FaviconChanged, ICoreWebView2FaviconChangedEventHandler)
  ORV_FAKE_UNUSED(get_FaviconUri, LPWSTR*)
  ORV_FAKE_UNUSED(GetFavicon, COREWEBVIEW2_FAVICON_IMAGE_FORMAT,
                  ICoreWebView2GetFaviconCompletedHandler*)
  // ICoreWebView2_16
  ORV_FAKE_UNUSED(Print, ICoreWebView2PrintSettings*, ICoreWebView2PrintCompletedHandler*)
  ORV_FAKE_UNUSED(ShowPrintUI, COREWEBVIEW2_PRINT_DIALOG_KIND)
  ORV_FAKE_UNUSED(PrintToPdfStream, ICoreWebView2PrintSettings*,
                  ICoreWebView2PrintToPdfStreamCompletedHandler*)
  // ICoreWebView2_17
  ORV_FAKE_UNUSED(PostSharedBufferToScript, ICoreWebView2SharedBuffer*,
                  COREWEBVIEW2_SHARED_BUFFER_ACCESS, LPCWSTR)
  // ICoreWebView2_18
  ORV_FAKE_UNUSED_EVENT(LaunchingExternalUriScheme,
                        ICoreWebView2LaunchingExternalUriSchemeEventHandler)
  // ICoreWebView2_19
  ORV_FAKE_UNUSED(get_MemoryUsageTargetLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL*)
  ORV_FAKE_UNUSED(put_MemoryUsageTargetLevel, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL)
  // ICoreWebView2_20
  ORV_FAKE_UNUSED(get_FrameId, UINT32*)
  // ICoreWebView2_21
  ORV_FAKE_UNUSED(ExecuteScriptWithResult, LPCWSTR,
                  ICoreWebView2ExecuteScriptWithResultCompletedHandler*)
  // ICoreWebView2_22
  ORV_FAKE_UNUSED(RemoveWebResourceRequestedFilterWithRequestSourceKinds, LPCWSTR,
                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS)

 private:
  // What the scripts this engine knows give in the document that stands;
  // any other script's result is null.
  std::string script_answer(const std::string& script) const {
    const std::string url = document_url.empty() ? "about:blank" : document_url;
    if (script == "location.protocol") return '"' + url.substr(0, url.find(':') + 1) + '"';
    if (script == "location.href") return '"' + url + '"';
    return "null";
  }
  static void report_hang(host::ComRef<FakeWebView> self, std::chrono::milliseconds every) {
    EngineLoop::later(
        [self, every] {
          if (!self->hung_) return;
          ++self->hang_reports;
          auto args = make_fake<FakeProcessFailedArgs>(
              COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, S_OK);
          self->process_failed.fire(static_cast<ICoreWebView2*>(self.get()), args.get());
          report_hang(self, every);
        },
        self->hang_reports == 0 ? std::chrono::milliseconds(0) : every);
  }
  bool hung_ = false;
};

class FakeController final : public FakeCom<ICoreWebView2Controller> {
 public:
  explicit FakeController(host::ComRef<FakeWebView> webview_in)
      : FakeCom({&IID_ICoreWebView2Controller}), webview(std::move(webview_in)) {}
  host::ComRef<FakeWebView> webview;
  std::vector<RECT> bounds;
  std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> focus_moves;

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    return give_object(webview, out);
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds.push_back(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    focus_moves.push_back(reason);
    return S_OK;
  }
  ORV_FAKE_UNUSED(get_IsVisible, BOOL*)
  ORV_FAKE_UNUSED(put_IsVisible, BOOL)
  ORV_FAKE_UNUSED(get_Bounds, RECT*)
  ORV_FAKE_UNUSED(get_ZoomFactor, double*)
  ORV_FAKE_UNUSED(put_ZoomFactor, double)
  ORV_FAKE_UNUSED_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  ORV_FAKE_UNUSED(SetBoundsAndZoomFactor, RECT, double)
  ORV_FAKE_UNUSED_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  ORV_FAKE_UNUSED_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  ORV_FAKE_UNUSED_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  ORV_FAKE_UNUSED_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  ORV_FAKE_UNUSED(get_ParentWindow, HWND*)
  ORV_FAKE_UNUSED(put_ParentWindow, HWND)
  ORV_FAKE_UNUSED(NotifyParentWindowPositionChanged, void)
  HRESULT STDMETHODCALLTYPE Close() override {
    closed = true;
    if (on_close) on_close();
    return S_OK;
  }
  bool closed = false;
  // What closing the web view sets off in the engine.
  std::function<void()> on_close;
};

class FakeEnvironment final : public FakeCom<ICoreWebView2Environment> {
 public:
  FakeEnvironment() : FakeCom({&IID_ICoreWebView2Environment}) {}

  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new FakeResourceResponse(status, text_of(reason), text_of(headers), read_all(content));
    return S_OK;
  }
  ORV_FAKE_UNUSED(CreateCoreWebView2Controller, HWND,
                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*)
  ORV_FAKE_UNUSED(get_BrowserVersionString, LPWSTR*)
  ORV_FAKE_UNUSED_EVENT(NewBrowserVersionAvailable,
                        ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  // The whole stream from its start, as the engine reads a response body.
  static std::string read_all(IStream* stream) {
    std::string bytes;
    if (stream == nullptr) return bytes;
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
      bytes.append(buffer, got);
    }
    return bytes;
  }
};

}  // namespace orv::testing
