#include "host/qt/input_watch.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <chrono>

namespace orv::host {

bool is_browser_shortcut(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                           Qt::MetaModifier);
  const int key = event.key();
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  switch (key) {
    case Qt::Key_F5:          // reload, hard reload
    case Qt::Key_F12:         // developer tools
    case Qt::Key_F3:          // find next
    case Qt::Key_Refresh:
    case Qt::Key_Back:
    case Qt::Key_Forward:
    case Qt::Key_ZoomIn:
    case Qt::Key_ZoomOut:
      return true;
    default:
      break;
  }
  if (alt && !ctrl && (key == Qt::Key_Left || key == Qt::Key_Right)) return true;  // back, forward
  if (!ctrl || alt) return false;  // Ctrl+Shift+Alt+H and other Alt chords stay the page's
  switch (key) {
    case Qt::Key_R:                 // reload (Shift: without the cache)
    case Qt::Key_F:                 // find
    case Qt::Key_G:                 // find next
    case Qt::Key_P:                 // print the page
    case Qt::Key_S:                 // save the page
    case Qt::Key_U:                 // view source
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_0:                 // zoom
      return true;
    case Qt::Key_I:
    case Qt::Key_J:
    case Qt::Key_C:
      return shift;                 // developer tools, console, inspect
    default:
      return false;
  }
}

InputWatch::InputWatch(QObject* parent) : QObject(parent), last_input_tick_(0) {
  last_input_tick_.store(tick_count());
}

std::uint32_t InputWatch::tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Milliseconds, wrapping at 2^32 like the OS tick count.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void InputWatch::block_browser_shortcuts_in(QWidget* window) { blocked_window_ = window; }

bool InputWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
      last_input_tick_.store(tick_count());
      break;
    default:
      break;
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
      blocked_window_ && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() == blocked_window_->window() &&
        is_browser_shortcut(*static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orv::host
