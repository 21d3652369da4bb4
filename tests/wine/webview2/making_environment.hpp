// The stand-in engine as a host starts it: an environment that makes the one
// controller (and so the web view) when asked, and the host configuration's
// start_environment that hands that environment over.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_engine.hpp"
#include "host/webview2/webview2_host.hpp"

namespace orv::test {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// The engine's environment as the host uses it: it makes the one controller
// when asked (or refuses with `refusal`), answering on the UI thread later,
// as the engine does.
class MakingEnvironment final : public FakeCom<ICoreWebView2Environment> {
 public:
  explicit MakingEnvironment(host::ComRef<FakeController> controller_in)
      : FakeCom({&IID_ICoreWebView2Environment}), controller(std::move(controller_in)) {}
  host::ComRef<FakeController> controller;
  HRESULT refusal = S_OK;
  std::vector<HWND> parents;

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    parents.push_back(parent);
    auto handler =
        host::ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(done);
    const HRESULT result = refusal;
    auto made = controller;
    // Later, from the message loop, like the engine.
    pending = [handler, result, made] {
      handler->Invoke(result, SUCCEEDED(result) ? made.get() : nullptr);
    };
    SetTimer(nullptr, 0, 10, &MakingEnvironment::fire_pending);
    current = this;
    return S_OK;
  }
  ORV_FAKE_UNUSED(CreateWebResourceResponse, IStream*, int, LPCWSTR, LPCWSTR,
                  ICoreWebView2WebResourceResponse**)
  ORV_FAKE_UNUSED(get_BrowserVersionString, LPWSTR*)
  ORV_FAKE_UNUSED_EVENT(NewBrowserVersionAvailable,
                        ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  static void CALLBACK fire_pending(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (current == nullptr || !current->pending) return;
    auto work = std::move(current->pending);
    current->pending = nullptr;
    work();
  }
  static inline MakingEnvironment* current = nullptr;
  std::function<void()> pending;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// One stand-in engine: its settings, web view, controller and environment.
struct FakeEngineParts {
  FakeEngineParts()
      : settings(make_fake<FakeSettings>(true)),
        webview(make_fake<FakeWebView>(settings, true)),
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

}  // namespace orv::test
