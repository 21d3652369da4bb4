// The till window's WebView2 web view, wired to the program: its settings,
// the page scripts, the navigation, new-window, page-load, process-failed
// and navigation-completed events, page calls over web messages (checked
// against the access list before the command handler sees them) and the
// local origin answered from the embedded start page files, never from the
// network. The Qt host does the same with its own engine; what both need
// lives in host/common/.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WebView2.h"
#include "core/host/host.hpp"
#include "core/util/result.hpp"
#include "host/common/access_list.hpp"
#include "host/common/local_origin_files.hpp"
#include "host/common/page_call_gate.hpp"
#include "host/webview2/com_ref.hpp"

namespace orv::host {

struct TillWebViewHooks {
  // url, init_script, on_navigation, on_new_window, on_page_load
  orv::core::WindowSpec window;
  // The host's own page scripts (the invoke function), put before
  // window.init_script; main frame only.
  std::string host_scripts;
  // The host's scripts for every frame (the link guard), before the rest.
  std::string frame_scripts;
  const AccessList* access = nullptr;
  // Page calls that passed the access list.
  CommandHandler handler;
  const LocalOriginFiles* local_files = nullptr;
  // E.g. "http://orvtill.localhost": every request under it is answered
  // from local_files.
  std::string local_origin;
  // Runs work on the UI thread (answers come from any thread).
  std::function<void(std::function<void()>)> post_to_ui;
};

class TillWebView final : public orv::core::EngineWebView {
 public:
  // Applies the settings, registers the scripts, the events and the resource
  // filter on a controller made for the window. Opens no page yet: the
  // program's own settings come first (open_first_page). UI thread only,
  // like every member.
  static orv::core::Result<std::unique_ptr<TillWebView>> attach(
      ComRef<ICoreWebView2Environment> environment, ComRef<ICoreWebView2Controller> controller,
      TillWebViewHooks hooks);

  // Navigates to window.url once the engine has added the page scripts (it
  // says so later, from the message loop), so the first page already runs
  // them; settings put before that apply to it too. `opened` runs once, on
  // the UI thread, with the navigation's outcome or the scripts' failure.
  void open_first_page(std::function<void(orv::core::Status)> opened);

  TillWebView(const TillWebView&) = delete;
  TillWebView& operator=(const TillWebView&) = delete;
  ~TillWebView() override;

  orv::core::Status navigate(const std::string& url);
  orv::core::Result<std::string> current_url() const;
  // Runs a script in the current page; its result is not awaited.
  orv::core::Status run_script(const std::string& script);
  void set_bounds(const RECT& bounds);
  void focus();

  // EngineWebView
  orv::core::Status disable_default_context_menus() override;
  orv::core::Result<bool> disable_browser_accelerator_keys() override;
  orv::core::Status add_process_failed_handler(std::function<void(int kind)> handler) override;
  orv::core::Status add_navigation_completed_handler(
      std::function<void(bool is_success, int web_error_status)> handler) override;

  // The engine's objects and the hooks, shared with the event handlers,
  // which hold it weakly (the engine may call them after this object went).
  struct State;

 private:
  explicit TillWebView(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace orv::host
