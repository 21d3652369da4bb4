/*
 * Finds WebView2Loader.dll beside the program, resolves its one entry point and uses it to start
 * the environment. load() gives an object that owns the module handle, and the entry point can be
 * called only while that object lives. A request can report its failure twice, by return value and
 * through the completion handler, so both routes meet in one shared callback that is emptied at
 * its first use.
 */
#include "host/webview2/webview2_loader.hpp"

#include <memory>
#include <utility>

#include "host/webview2/com_handler.hpp"
#include "host/webview2/program_folder.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";
constexpr char kEntryPoint[] = "CreateCoreWebView2EnvironmentWithOptions";

using EnvironmentCompleted =
    ComHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
               IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
               ICoreWebView2Environment*>;

std::string runtime_error_text(HRESULT result) {
  return std::string(kEntryPoint) + " failed: " + platform::hresult_text(result);
}

}  // namespace

core::Result<WebView2Loader> WebView2Loader::load() {
  auto folder = program_folder();
  if (!folder) return core::fail(folder.error());
  const std::wstring path = *folder + L"\\" + kLoaderName;
  // The full path, and the DLL's own folder for what it loads in turn: no
  // copy from the current folder or the search path can stand in for it.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return core::fail("the WebView2 loader " + platform::to_utf8(path) +
                      " could not be loaded: " + platform::system_error_text(GetLastError()));
  }
  // Nothing checks the signature: CreateEnvironment must match the DLL's export exactly.
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, kEntryPoint)));
  if (create == nullptr) {
    // Read before FreeLibrary, which may overwrite the thread's last error.
    const DWORD code = GetLastError();
    FreeLibrary(module);
    return core::fail("the WebView2 loader " + platform::to_utf8(path) + " has no " +
                      kEntryPoint + ": " + platform::system_error_text(code));
  }
  return WebView2Loader(module, create);
}

// Emptying the source leaves one owner, so its destructor does not unload the DLL under the new
// object. A moved-from loader must not create environments.
WebView2Loader::WebView2Loader(WebView2Loader&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      create_(std::exchange(other.create_, nullptr)) {}

WebView2Loader::~WebView2Loader() {
  if (module_ != nullptr) FreeLibrary(module_);
}

void WebView2Loader::create_environment(const std::wstring& user_data_folder,
                                        EnvironmentDone done) const {
  // The engine may call the handler and also return a failure; the first
  // report is the one that counts.
  auto report = std::make_shared<EnvironmentDone>(std::move(done));
  auto report_once = [report](core::Result<ComRef<ICoreWebView2Environment>> outcome) {
    if (!*report) return;
    // Emptied before the call, so a report made from inside the callback finds nothing left to
    // run.
    auto function = std::exchange(*report, nullptr);
    function(std::move(outcome));
  };
  auto* handler = EnvironmentCompleted::make(
      [report_once](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        // Success without an environment counts as a failure too, reported as E_POINTER.
        if (FAILED(result) || environment == nullptr) {
          report_once(core::fail(runtime_error_text(FAILED(result) ? result : E_POINTER)));
        } else {
          report_once(ComRef<ICoreWebView2Environment>::share(environment));
        }
        return S_OK;
      });
  const HRESULT started = create_(nullptr, user_data_folder.c_str(), nullptr, handler);
  // report_once is a separate copy sharing the same state, so it still works below if this frees
  // the handler.
  handler->Release();
  if (FAILED(started)) report_once(core::fail(runtime_error_text(started)));
}

}  // namespace orv::host
