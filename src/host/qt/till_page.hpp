// The page of the till window: puts every top-level navigation to the
// navigation hook, refuses every new window after telling the new-window
// hook, reports page loads, and turns the engine's events into the web view
// events the program listens to (process failed kinds, navigation results as
// web error status numbers), with a watchdog that notices a hung renderer.
// A page waiting on its own dialog (alert, confirm, prompt, leave-page) waits
// on its user, not on a hang: the watchdog rests while such a dialog is up.
#pragma once

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <functional>
#include <vector>

#include "core/host/host.hpp"

namespace orv::host {

struct WatchdogTimings {
  int interval_ms = 3000;  // how often the renderer is asked for a trivial answer
  int timeout_ms = 5000;   // no answer within this: the renderer hangs
  int repeat_ms = 5000;    // a renderer that stays hung is reported again this often
};

// Web error status numbers of a completed navigation, as WebView2 numbers them.
int web_error_status_for(QWebEngineLoadingInfo::ErrorDomain domain, int error_code);

class TillPage : public QWebEnginePage {
  Q_OBJECT
 public:
  TillPage(QWebEngineProfile* profile, const orv::core::WindowSpec& window_spec, WatchdogTimings watchdog,
           QObject* parent = nullptr);

  void add_process_failed_handler(std::function<void(int)> handler);
  void add_navigation_completed_handler(std::function<void(bool, int)> handler);

  // For tests: raises the process failed event as the engine would.
  void raise_process_failed(int kind);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  // The engine's own dialogs, shown with the watchdog at rest. The engine
  // asks for the leave-page (beforeunload) dialog through the confirm one.
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                        QString* result) override;

 private:
  void on_loading_changed(const QWebEngineLoadingInfo& info);
  void on_render_process_terminated(RenderProcessTerminationStatus status, int exit_code);
  void probe_renderer();
  // Runs `show` (the engine's dialog, which returns once the user closed it)
  // with the watchdog at rest meanwhile.
  template <typename Show>
  auto with_dialog_open(Show show);
  void navigation_completed(bool ok, int status);

  std::function<bool(const std::string&)> on_navigation_;
  std::function<void(const std::string&)> on_new_window_;
  std::function<void(const std::string&, orv::core::PageLoadEvent)> on_page_load_;
  std::vector<std::function<void(int)>> process_failed_handlers_;
  std::vector<std::function<void(bool, int)>> navigation_completed_handlers_;

  // Asks the hook about a document the engine started without asking it
  // first; true when the hook refused it (the window is then taken back).
  bool refused_without_asking(const QUrl& url);

  QUrl cancelled_url_;  // the latest navigation the hook refused
  QUrl asked_url_;      // the latest main-frame address put to the hook
  QUrl refused_url_;    // an about: document refused after it had started
  WatchdogTimings watchdog_;
  QTimer watchdog_timer_;
  bool renderer_alive_ = false;  // no document yet
  quint64 probe_counter_ = 0;
  quint64 probe_sequence_ = 0;  // the probe waiting for an answer, 0 for none
  qint64 probe_sent_ms_ = 0;
  qint64 last_answer_ms_ = 0;
  qint64 hang_reported_ms_ = -1;  // the latest report of this hang, -1 for none
  // The engine's dialogs open now. While one is up the engine runs nothing
  // else for the window (no load, no script, no answer) until it closes.
  int open_dialogs_ = 0;
};

}  // namespace orv::host
