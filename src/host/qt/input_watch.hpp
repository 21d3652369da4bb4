// One application-wide event filter for two jobs: it notes the time of the
// last key or pointer input (the idle source of the update service), and it
// swallows the browser's own shortcuts (reload, zoom, find, developer tools,
// back and forward) in the till window once they are switched off.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>

#include "core/host/host.hpp"

class QKeyEvent;

namespace orv::host {

// Whether a key press is one of the browser shortcuts the till switches off.
// Ctrl+Shift+Alt+H, which opens the till's own settings menu, is not.
bool is_browser_shortcut(const QKeyEvent& event);

class InputWatch : public QObject, public orv::core::IdleSource {
  Q_OBJECT
 public:
  explicit InputWatch(QObject* parent = nullptr);

  // Swallow browser shortcuts aimed at `window` (and its children).
  void block_browser_shortcuts_in(QWidget* window);

  std::uint32_t last_input_tick() override { return last_input_tick_.load(); }
  std::uint32_t tick_count() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::atomic<std::uint32_t> last_input_tick_;
  QPointer<QWidget> blocked_window_;
};

}  // namespace orv::host
