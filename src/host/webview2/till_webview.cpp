#include "host/webview2/till_webview.hpp"

#include <cstdint>
#include <utility>

#include "core/url/url.hpp"
#include "core/util/log.hpp"
#include "host/webview2/engine_text.hpp"
#include "host/webview2/local_origin_filter.hpp"
#include "host/webview2/web_message.hpp"
#include "host/webview2/webview_events.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

using core::fail;
using core::Result;
using core::Status;
using core::success;

struct TillWebView::State {
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> webview;
  ComRef<ICoreWebView2Settings> settings;
  TillWebViewHooks hooks;
  std::vector<std::function<void(int)>> process_failed_handlers;
  std::vector<std::function<void(bool, int)>> navigation_completed_handlers;
  // The page scripts the engine has not yet said it added, and the first
  // failure it reported for one.
  int scripts_pending = 0;
  std::string script_error;
  // Set by open_first_page until the first page is asked for.
  std::function<void(Status)> first_page_opened;
  // Counts the navigations that completed on a new document (not the
  // cancelled ones), so that an outcome worked out later is dropped once a
  // newer document stands.
  std::uint64_t navigations_completed = 0;
};

namespace {

using StateRef = std::weak_ptr<TillWebView::State>;

std::string failed(const std::string& what, HRESULT result) {
  return what + ": " + platform::hresult_text(result);
}

// The engine runs document-created scripts in every frame: the link guard
// runs there, the invoke function and the till's own script in the main
// frame only. The line breaks keep a trailing line comment in one script
// from swallowing what follows it.
std::string document_script(const TillWebViewHooks& hooks) {
  std::string script;
  if (!hooks.frame_scripts.empty()) script = hooks.frame_scripts + "\n;\n";
  return script + "if (window === window.top) {\n" + hooks.host_scripts + "\n;\n" +
         hooks.window.init_script + "\n}\n";
}

using PostToUi = std::function<void(std::function<void()>)>;

// The answer may come from any thread; the engine takes it on the UI thread.
// Only the UI thread looks at the web view, so the engine's objects are
// never let go of anywhere else.
void post_answer(const PostToUi& post_to_ui, const StateRef& state, const std::string& id, bool ok,
                 const core::Json& value) {
  std::wstring text = platform::to_wide(web_message_answer(id, ok, value));
  post_to_ui([state, text = std::move(text)] {
    if (auto alive = state.lock()) alive->webview->PostWebMessageAsJson(text.c_str());
  });
}

HRESULT on_web_message(const StateRef& state, ICoreWebView2WebMessageReceivedEventArgs* event) {
  auto alive = state.lock();
  if (!alive || event == nullptr) return S_OK;
  // The sender's URL as the engine saw it: the access list judges that, not
  // anything the page wrote into its message.
  auto source = engine_text(event, &ICoreWebView2WebMessageReceivedEventArgs::get_Source);
  if (!source.ok()) return E_FAIL;
  // A message the strict reader would refuse for its size anyway is refused
  // before it is copied into UTF-8 (the page's invoke function never sends
  // one: it refuses calls over the limit itself).
  auto body = engine_text(event, &ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson,
                          core::kMaxJsonTextBytes);
  if (!body.ok()) {
    core::log::warn(core::log::kLib, "a page message was refused: " + body.error());
    return S_OK;
  }
  WebMessage message = read_web_message(*body, std::string(core::kMainWindow), *source);
  if (!message.call) {
    core::log::warn(core::log::kLib, "a page message was refused: " + message.problem);
    if (!message.id.empty()) {
      post_answer(alive->hooks.post_to_ui, state, message.id, false,
                  core::Json(bad_call_text(message.problem)));
    }
    return S_OK;
  }
  deliver_page_call(
      *alive->hooks.access, alive->hooks.handler, std::move(*message.call),
      [post_to_ui = alive->hooks.post_to_ui, state, id = message.id](
          bool ok, const core::Json& value) { post_answer(post_to_ui, state, id, ok, value); });
  return S_OK;
}

HRESULT on_navigation_starting(const StateRef& state,
                               ICoreWebView2NavigationStartingEventArgs* event) {
  auto alive = state.lock();
  if (!alive || event == nullptr) return S_OK;
  auto uri = engine_text(event, &ICoreWebView2NavigationStartingEventArgs::get_Uri);
  if (!uri.ok()) return E_FAIL;
  const auto& hook = alive->hooks.window.on_navigation;
  if (hook && !hook(*uri)) return event->put_Cancel(TRUE);
  return S_OK;
}

HRESULT on_new_window(const StateRef& state, ICoreWebView2NewWindowRequestedEventArgs* event) {
  auto alive = state.lock();
  if (!alive || event == nullptr) return S_OK;
  // Handled with no web view given: the engine opens nothing.
  const HRESULT handled = event->put_Handled(TRUE);
  auto uri = engine_text(event, &ICoreWebView2NewWindowRequestedEventArgs::get_Uri);
  if (uri.ok() && alive->hooks.window.on_new_window) alive->hooks.window.on_new_window(*uri);
  return handled;
}

void report_page_load(TillWebView::State& state, core::PageLoadEvent event) {
  if (!state.hooks.window.on_page_load) return;
  auto url = engine_text(state.webview.get(), &ICoreWebView2::get_Source);
  state.hooks.window.on_page_load(url.ok() ? *url : std::string(), event);
}

void tell_navigation_completed(TillWebView::State& state, bool is_success, int status) {
  auto handlers = state.navigation_completed_handlers;  // a handler may add another
  for (auto& handler : handlers) handler(is_success, status);
}

// The HTTP status code the navigation's response had, or 0: no response
// (a network failure, a file or same-document navigation), or an engine too
// old to say.
int http_status_of(ICoreWebView2NavigationCompletedEventArgs* event) {
  ICoreWebView2NavigationCompletedEventArgs2* raw = nullptr;
  if (FAILED(event->QueryInterface(IID_ICoreWebView2NavigationCompletedEventArgs2,
                                   reinterpret_cast<void**>(&raw)))) {
    return 0;
  }
  auto event2 = ComRef<ICoreWebView2NavigationCompletedEventArgs2>::adopt(raw);
  int code = 0;
  if (!event2 || FAILED(event2->get_HttpStatusCode(&code))) return 0;
  return code;
}

// The failure an HTTP error status without a page of the site's own stands
// for, where the engine names none: the numbers the Qt host gives the same
// case.
int http_error_status(COREWEBVIEW2_WEB_ERROR_STATUS reported, int http_status) {
  if (reported != COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN) return static_cast<int>(reported);
  if (http_status == 401)
    return COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED;
  if (http_status == 407) return COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED;
  return COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE;
}

// The engine reports IsSuccess FALSE for every navigation whose response had
// a 4xx or 5xx status (WebView2.idl, NavigationCompletedEventArgs.IsSuccess:
// FALSE "for a navigation that ended up in an error page (... HTTP server
// responds with 4xx)"; HttpStatusCode gives the code), whether the window
// shows the page the site sent with it or, for a response without a body,
// the engine's own error page. That page is no document of the site: its
// location is on the engine's internal chrome-error: scheme (about:blank
// where the built-in error page is off). So the document that stands is
// asked for its protocol; only an http: or https: document is the site's.
constexpr wchar_t kDocumentProtocolScript[] = L"location.protocol";

bool is_site_document(HRESULT result, LPCWSTR answer) {
  if (FAILED(result) || answer == nullptr) return false;
  const std::wstring protocol = answer;  // a JSON string
  return protocol == L"\"http:\"" || protocol == L"\"https:\"";
}

// Completes a navigation that got an HTTP error status once the document
// answered (later, from the message loop): the site's page counts as loaded,
// the engine's error page, a failed answer or none as the failure.
void complete_http_error(const std::shared_ptr<TillWebView::State>& state, int failure) {
  const StateRef weak = state;
  const std::uint64_t navigation = state->navigations_completed;
  auto* answered = ScriptRanHandler::make(
      [weak, navigation, failure](HRESULT result, LPCWSTR answer) -> HRESULT {
        auto alive = weak.lock();
        // A navigation that completed since replaced this one, and its outcome
        // stands.
        if (!alive || alive->navigations_completed != navigation) return S_OK;
        if (is_site_document(result, answer)) {
          tell_navigation_completed(*alive, true, 0);
        } else {
          tell_navigation_completed(*alive, false, failure);
        }
        return S_OK;
      });
  const HRESULT asked = state->webview->ExecuteScript(kDocumentProtocolScript, answered);
  answered->Release();
  if (FAILED(asked)) tell_navigation_completed(*state, false, failure);
}

HRESULT on_navigation_completed(const StateRef& state,
                                ICoreWebView2NavigationCompletedEventArgs* event) {
  auto alive = state.lock();
  if (!alive || event == nullptr) return S_OK;
  BOOL is_success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (HRESULT result = event->get_IsSuccess(&is_success); FAILED(result)) return result;
  // The status means something only for a navigation that did not succeed.
  if (!is_success) {
    if (HRESULT result = event->get_WebErrorStatus(&status); FAILED(result)) return result;
  }
  // A cancelled or replaced navigation loaded no page; a failed one shows
  // the engine's error page, which did finish loading.
  if (is_success || status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
    report_page_load(*alive, core::PageLoadEvent::Finished);
    // A new document stands (a cancelled navigation left the old one).
    ++alive->navigations_completed;
  }
  if (!is_success && status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
    const int http_status = http_status_of(event);
    if (http_status >= 400 && http_status <= 599) {
      complete_http_error(alive, http_error_status(status, http_status));
      return S_OK;
    }
  }
  tell_navigation_completed(*alive, is_success != FALSE, static_cast<int>(status));
  return S_OK;
}

HRESULT on_process_failed(const StateRef& state, ICoreWebView2ProcessFailedEventArgs* event) {
  auto alive = state.lock();
  if (!alive || event == nullptr) return S_OK;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  // An unreadable kind goes back to the engine and no handler runs.
  if (HRESULT result = event->get_ProcessFailedKind(&kind); FAILED(result)) return result;
  auto handlers = alive->process_failed_handlers;
  for (auto& handler : handlers) handler(static_cast<int>(kind));
  return S_OK;
}

// Pages inside frames have no invoke function; whatever reaches the host
// from one is refused unread.
HRESULT on_frame_created(ICoreWebView2FrameCreatedEventArgs* event) {
  if (event == nullptr) return S_OK;
  ICoreWebView2Frame* raw_frame = nullptr;
  if (HRESULT result = event->get_Frame(&raw_frame); FAILED(result)) return result;
  auto frame = ComRef<ICoreWebView2Frame>::adopt(raw_frame);
  ICoreWebView2Frame2* raw_frame2 = nullptr;
  if (!frame || FAILED(frame->QueryInterface(IID_ICoreWebView2Frame2,
                                             reinterpret_cast<void**>(&raw_frame2)))) {
    return S_OK;  // this engine carries no messages from frames
  }
  auto frame2 = ComRef<ICoreWebView2Frame2>::adopt(raw_frame2);
  return add_handler<FrameWebMessageReceivedHandler>(
      frame2.get(), &ICoreWebView2Frame2::add_WebMessageReceived,
      [](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* message) -> HRESULT {
        std::string source = "an unknown page";
        if (message != nullptr) {
          if (auto url =
                  engine_text(message, &ICoreWebView2WebMessageReceivedEventArgs::get_Source);
              url.ok()) {
            source = *url;
          }
        }
        core::log::warn(core::log::kLib, "a page message from a frame was refused: " + source);
        return S_OK;
      });
}

Status register_frame_guard(ICoreWebView2* webview) {
  ICoreWebView2_4* raw = nullptr;
  if (FAILED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(&raw)))) {
    return success();  // no frame events on this engine, and no frame messages either
  }
  auto webview4 = ComRef<ICoreWebView2_4>::adopt(raw);
  const HRESULT result = add_handler<FrameCreatedHandler>(
      webview4.get(), &ICoreWebView2_4::add_FrameCreated,
      [](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* event) {
        return on_frame_created(event);
      });
  if (FAILED(result)) return fail(failed("the frame event could not be registered", result));
  return success();
}

// A newer settings interface, when this engine has it.
template <typename Settings>
ComRef<Settings> newer_settings(ICoreWebView2Settings& settings, const IID& iid) {
  Settings* raw = nullptr;
  if (FAILED(settings.QueryInterface(iid, reinterpret_cast<void**>(&raw)))) return {};
  return ComRef<Settings>::adopt(raw);
}

Status apply_settings(ICoreWebView2Settings& settings) {
  // The till is no browser: no developer tools, no status bar over the page,
  // and on a touch screen no zoom (Ctrl+wheel, Ctrl+plus, pinch) and no
  // swipe back through the history. The page's own alert/confirm dialogs
  // stay the engine's.
  std::vector<std::pair<const char*, HRESULT>> steps = {
      {"developer tools", settings.put_AreDevToolsEnabled(FALSE)},
      {"status bar", settings.put_IsStatusBarEnabled(FALSE)},
      {"script dialogs", settings.put_AreDefaultScriptDialogsEnabled(TRUE)},
      {"web messages", settings.put_IsWebMessageEnabled(TRUE)},
      {"zoom", settings.put_IsZoomControlEnabled(FALSE)},
  };
  // Older engines lack these two; they then keep the engine's defaults.
  if (auto settings5 =
          newer_settings<ICoreWebView2Settings5>(settings, IID_ICoreWebView2Settings5)) {
    steps.emplace_back("pinch zoom", settings5->put_IsPinchZoomEnabled(FALSE));
  }
  if (auto settings6 =
          newer_settings<ICoreWebView2Settings6>(settings, IID_ICoreWebView2Settings6)) {
    steps.emplace_back("swipe navigation", settings6->put_IsSwipeNavigationEnabled(FALSE));
  }
  for (const auto& [what, result] : steps) {
    if (FAILED(result))
      return fail(failed(std::string("the web view's ") + what + " setting failed", result));
  }
  return success();
}

Status navigate_to(ICoreWebView2* webview, const std::string& url);

// Opens the first page once it was asked for and every page script is in.
void open_first_page_when_ready(TillWebView::State& state) {
  if (!state.first_page_opened || state.scripts_pending > 0) return;
  auto opened = std::exchange(state.first_page_opened, nullptr);
  if (!state.script_error.empty()) return opened(fail(state.script_error));
  opened(navigate_to(state.webview.get(), state.hooks.window.url));
}

Status register_script(const std::shared_ptr<TillWebView::State>& state) {
  const TillWebViewHooks& hooks = state->hooks;
  const std::wstring script = platform::to_wide(document_script(hooks));
  const StateRef weak = state;
  // The engine adds the script only when this has run, later.
  auto* added = ScriptAddedHandler::make([weak](HRESULT result, LPCWSTR) -> HRESULT {
    auto alive = weak.lock();
    if (!alive) return S_OK;
    --alive->scripts_pending;
    if (FAILED(result) && alive->script_error.empty()) {
      alive->script_error = failed("the page scripts were not added", result);
    }
    open_first_page_when_ready(*alive);
    return S_OK;
  });
  ++state->scripts_pending;
  const HRESULT result = state->webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
  added->Release();
  if (FAILED(result)) {
    --state->scripts_pending;
    return fail(failed("the page scripts could not be added", result));
  }
  return success();
}

Status register_events(const std::shared_ptr<TillWebView::State>& state) {
  ICoreWebView2* webview = state->webview.get();
  const StateRef weak = state;
  const std::pair<const char*, HRESULT> steps[] = {
      {"NavigationStarting",
       add_handler<NavigationStartingHandler>(
           webview, &ICoreWebView2::add_NavigationStarting,
           [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* event) {
             return on_navigation_starting(weak, event);
           })},
      {"NewWindowRequested",
       add_handler<NewWindowRequestedHandler>(
           webview, &ICoreWebView2::add_NewWindowRequested,
           [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* event) {
             return on_new_window(weak, event);
           })},
      {"ContentLoading",
       add_handler<ContentLoadingHandler>(
           webview, &ICoreWebView2::add_ContentLoading,
           [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
             if (auto alive = weak.lock()) report_page_load(*alive, core::PageLoadEvent::Started);
             return S_OK;
           })},
      {"NavigationCompleted",
       add_handler<NavigationCompletedHandler>(
           webview, &ICoreWebView2::add_NavigationCompleted,
           [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* event) {
             return on_navigation_completed(weak, event);
           })},
      {"ProcessFailed", add_handler<ProcessFailedHandler>(
                            webview, &ICoreWebView2::add_ProcessFailed,
                            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* event) {
                              return on_process_failed(weak, event);
                            })},
      {"WebMessageReceived",
       add_handler<WebMessageReceivedHandler>(
           webview, &ICoreWebView2::add_WebMessageReceived,
           [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* event) {
             return on_web_message(weak, event);
           })},
  };
  for (const auto& [event, result] : steps) {
    if (FAILED(result)) {
      return fail(failed(std::string("the web view's ") + event + " event could not be registered",
                         result));
    }
  }
  return register_frame_guard(webview);
}

Status register_local_origin(const std::shared_ptr<TillWebView::State>& state) {
  ICoreWebView2* webview = state->webview.get();
  const std::wstring filter = platform::to_wide(state->hooks.local_origin + "/*");
  // Every request for the local origin is answered here, whoever makes it:
  // a frame of another origin or a worker too, where the engine can filter
  // those (the older call covers the main frame and same-origin frames).
  HRESULT result = S_OK;
  ICoreWebView2_22* raw22 = nullptr;
  if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(&raw22)))) {
    auto webview22 = ComRef<ICoreWebView2_22>::adopt(raw22);
    result = webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    result = webview->AddWebResourceRequestedFilter(filter.c_str(),
                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  if (FAILED(result)) return fail(failed("the local origin's filter could not be added", result));
  const StateRef weak = state;
  result = add_handler<WebResourceRequestedHandler>(
      webview, &ICoreWebView2::add_WebResourceRequested,
      [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* event) -> HRESULT {
        auto alive = weak.lock();
        if (!alive || event == nullptr) return S_OK;
        return answer_local_request(*alive->environment.get(), *alive->hooks.local_files,
                                    alive->hooks.local_origin, *event);
      });
  if (FAILED(result)) {
    return fail(
        failed("the web view's WebResourceRequested event could not be registered", result));
  }
  return success();
}

Status navigate_to(ICoreWebView2* webview, const std::string& url) {
  if (!core::parse_url(url).ok()) return fail("not a URL: " + url);
  const HRESULT result = webview->Navigate(platform::to_wide(url).c_str());
  if (FAILED(result)) return fail(failed("the web view could not open " + url, result));
  return success();
}

}  // namespace

Result<std::unique_ptr<TillWebView>> TillWebView::attach(
    ComRef<ICoreWebView2Environment> environment, ComRef<ICoreWebView2Controller> controller,
    TillWebViewHooks hooks) {
  if (!environment || !controller) return fail(std::string("the web view has no engine"));
  if (hooks.access == nullptr || hooks.local_files == nullptr || hooks.local_origin.empty() ||
      !hooks.post_to_ui) {
    return fail(std::string(
        "the web view lacks its access list, local origin and its files, or UI thread"));
  }
  auto state = std::make_shared<State>();
  state->environment = std::move(environment);
  state->controller = std::move(controller);
  state->hooks = std::move(hooks);

  ICoreWebView2* raw_webview = nullptr;
  HRESULT result = state->controller->get_CoreWebView2(&raw_webview);
  state->webview = ComRef<ICoreWebView2>::adopt(raw_webview);
  if (FAILED(result) || !state->webview) {
    return fail(failed("the web view could not be reached", FAILED(result) ? result : E_POINTER));
  }
  ICoreWebView2Settings* raw_settings = nullptr;
  result = state->webview->get_Settings(&raw_settings);
  state->settings = ComRef<ICoreWebView2Settings>::adopt(raw_settings);
  if (FAILED(result) || !state->settings) {
    return fail(
        failed("the web view's settings could not be read", FAILED(result) ? result : E_POINTER));
  }

  if (auto done = apply_settings(*state->settings.get()); !done.ok()) return fail(done.error());
  if (auto done = register_script(state); !done.ok()) return fail(done.error());
  if (auto done = register_events(state); !done.ok()) return fail(done.error());
  if (auto done = register_local_origin(state); !done.ok()) return fail(done.error());
  return std::unique_ptr<TillWebView>(new TillWebView(std::move(state)));
}

void TillWebView::open_first_page(std::function<void(Status)> opened) {
  state_->first_page_opened = std::move(opened);
  open_first_page_when_ready(*state_);
}

TillWebView::TillWebView(std::shared_ptr<State> state) : state_(std::move(state)) {}

TillWebView::~TillWebView() = default;

Status TillWebView::navigate(const std::string& url) {
  return navigate_to(state_->webview.get(), url);
}

Result<std::string> TillWebView::current_url() const {
  auto url = engine_text(state_->webview.get(), &ICoreWebView2::get_Source);
  if (!url.ok()) return fail("the web view's address could not be read: " + url.error());
  return url;
}

Status TillWebView::run_script(const std::string& script) {
  auto* ran = ScriptRanHandler::make([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
  const HRESULT result = state_->webview->ExecuteScript(platform::to_wide(script).c_str(), ran);
  ran->Release();
  if (FAILED(result)) return fail(failed("the script could not be run", result));
  return success();
}

void TillWebView::set_bounds(const RECT& bounds) {
  state_->controller->put_Bounds(bounds);
}

void TillWebView::focus() {
  state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

Status TillWebView::disable_default_context_menus() {
  const HRESULT result = state_->settings->put_AreDefaultContextMenusEnabled(FALSE);
  if (FAILED(result)) return fail(failed("the context menu setting failed", result));
  return success();
}

Result<bool> TillWebView::disable_browser_accelerator_keys() {
  ICoreWebView2Settings3* raw = nullptr;
  if (FAILED(state_->settings->QueryInterface(IID_ICoreWebView2Settings3,
                                              reinterpret_cast<void**>(&raw)))) {
    return false;  // an engine too old for the setting
  }
  auto settings3 = ComRef<ICoreWebView2Settings3>::adopt(raw);
  const HRESULT result = settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  if (FAILED(result)) return fail(failed("the browser keys setting failed", result));
  return true;
}

Status TillWebView::add_process_failed_handler(std::function<void(int)> handler) {
  state_->process_failed_handlers.push_back(std::move(handler));
  return success();
}

Status TillWebView::add_navigation_completed_handler(std::function<void(bool, int)> handler) {
  state_->navigation_completed_handlers.push_back(std::move(handler));
  return success();
}

}  // namespace orv::host
