// The stand-in engine as a host starts it: an environment that makes the one
// controller (and so the web view) when asked, and the host configuration's
// start_environment that hands that environment over.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_engine.hpp"
#include "host/webview2/webview2_host.hpp"

namespace orv::testing {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// The engine's environment as the host uses it: it makes the one controller
// when asked (or refuses with `refusal`), answering on the UI thread later,
// as the engine does; a window closed meanwhile gets E_ABORT instead. It
// reports its browser process's exit once the process's resources are free,
// and a new runtime version when the test says one was installed.
class MakingEnvironment final : public FakeCom<ICoreWebView2Environment5> {
 public:
  explicit MakingEnvironment(host::ComRef<FakeController> controller_in)
      : FakeCom({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
                 &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                 &IID_ICoreWebView2Environment5}),
        controller(std::move(controller_in)) {
    // The last web view closed: the browser shuts down and, its files free,
    // says so.
    controller->on_close = [this] {
      if (!exited && !released) release_later(std::chrono::milliseconds(20));
    };
  }
  host::ComRef<FakeController> controller;
  // The browser process has exited; its end is reported when its files
  // are free, whatever closes meanwhile.
  bool exited = false;
  HRESULT refusal = S_OK;
  std::vector<HWND> parents;
  // How long the engine takes to make the controller.
  std::chrono::milliseconds making_time{10};
  FakeEvent<ICoreWebView2BrowserProcessExitedEventHandler> browser_exited;
  // Whether the exited browser has let go of its files (and said so).
  bool released = false;
  FakeEvent<ICoreWebView2NewBrowserVersionAvailableEventHandler> new_version;

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    parents.push_back(parent);
    auto handler =
        host::ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(done);
    const HRESULT result = refusal;
    auto made = controller;
    // Later, from the message loop, like the engine; the parent window must
    // still be there by then.
    EngineLoop::later(
        [handler, result, made, parent] {
          const HRESULT outcome = !IsWindow(parent) ? E_ABORT : result;
          handler->Invoke(outcome, SUCCEEDED(outcome) ? made.get() : nullptr);
        },
        making_time);
    return S_OK;
  }

  // The browser process exits: the web view reports the failure at once,
  // and the environment its exit `released_after` later, once its files are
  // free (never, for a negative time).
  void exit_browser(std::chrono::milliseconds released_after) {
    auto args = make_fake<FakeProcessFailedArgs>(
        COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, S_OK);
    controller->webview->process_failed.fire(static_cast<ICoreWebView2*>(controller->webview.get()),
                                             args.get());
    exited = true;
    if (released_after.count() >= 0) release_later(released_after);
  }

  // A newer runtime was installed beside the running one.
  void offer_new_version() {
    auto args = make_fake<FakeNewVersionArgs>();
    new_version.fire(static_cast<ICoreWebView2Environment*>(this),
                     static_cast<IUnknown*>(args.get()));
  }

  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return browser_exited.add(handler, token);
  }
  ORV_FAKE_UNUSED(remove_BrowserProcessExited, EventRegistrationToken)
  HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                 EventRegistrationToken* token) override {
    return new_version.add(handler, token);
  }
  ORV_FAKE_UNUSED(remove_NewBrowserVersionAvailable, EventRegistrationToken)
  ORV_FAKE_UNUSED(CreateWebResourceResponse, IStream*, int, LPCWSTR, LPCWSTR,
                  ICoreWebView2WebResourceResponse**)
  ORV_FAKE_UNUSED(get_BrowserVersionString, LPWSTR*)
  ORV_FAKE_UNUSED(CreateWebResourceRequest, LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                  ICoreWebView2WebResourceRequest**)
  ORV_FAKE_UNUSED(CreateCoreWebView2CompositionController, HWND,
                  ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*)
  ORV_FAKE_UNUSED(CreateCoreWebView2PointerInfo, ICoreWebView2PointerInfo**)
  ORV_FAKE_UNUSED(GetAutomationProviderForWindow, HWND, IUnknown**)

 private:
  void release_later(std::chrono::milliseconds after) {
    auto self = host::ComRef<MakingEnvironment>::share(this);
    EngineLoop::later(
        [self] {
          if (self->released) return;
          self->released = true;
          auto args =
              make_fake<FakeBrowserExitedArgs>(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED);
          self->browser_exited.fire(static_cast<ICoreWebView2Environment*>(self.get()), args.get());
        },
        after);
  }
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// One stand-in engine: its settings, web view, controller and environment.
struct FakeEngineParts {
  FakeEngineParts()
      : settings(make_fake<FakeSettings>(FakeSettings::kNewest)),
        webview(make_fake<FakeWebView>(settings, FakeWebView::kNewest)),
        controller(make_fake<FakeController>(webview)),
        environment(make_fake<MakingEnvironment>(controller)) {}

  // Makes `config` start this engine's environment (or fail with
  // `environment_error`).
  void start_in(host::WebView2HostConfig& config, std::string environment_error = {}) const {
    auto env = host::ComRef<ICoreWebView2Environment>::share(environment.get());
    config.start_environment = [env,
                                environment_error](host::WebView2Loader::EnvironmentDone done) {
      if (!environment_error.empty()) return done(core::fail(environment_error));
      done(env);
    };
  }

  host::ComRef<FakeSettings> settings;
  host::ComRef<FakeWebView> webview;
  host::ComRef<FakeController> controller;
  host::ComRef<MakingEnvironment> environment;
};

}  // namespace orv::testing
