// WebView2Loader.dll, loaded at run time from the program's own folder: it
// finds the installed WebView2 runtime and starts its browser process. A PC
// without the loader or the runtime is a failure the program reports itself
// instead of Windows refusing to start it.
#pragma once

#include <functional>
#include <string>

#include <windows.h>

#include "WebView2.h"
#include "core/util/result.hpp"
#include "host/webview2/com_ref.hpp"

namespace orv::host {

class WebView2Loader {
 public:
  // Loads WebView2Loader.dll from the folder of the running program (never
  // from the search path or the current folder). Fails with the system's
  // words and the path, or when the DLL lacks the environment entry point.
  static core::Result<WebView2Loader> load();

  WebView2Loader(WebView2Loader&& other) noexcept;
  WebView2Loader& operator=(WebView2Loader&&) = delete;
  ~WebView2Loader();

  using EnvironmentDone = std::function<void(core::Result<ComRef<ICoreWebView2Environment>>)>;

  // Starts the WebView2 environment with its user data in
  // `user_data_folder`. `done` runs exactly once, on the calling (UI) thread:
  // at once when the engine refuses the request, else from the engine's
  // completion, which needs the thread's message loop running. A failure
  // carries the engine's error.
  void create_environment(const std::wstring& user_data_folder, EnvironmentDone done) const;

 private:
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
      PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

  WebView2Loader(HMODULE module, CreateEnvironment create)
      : module_(module), create_(create) {}

  HMODULE module_ = nullptr;
  CreateEnvironment create_ = nullptr;
};

}  // namespace orv::host
