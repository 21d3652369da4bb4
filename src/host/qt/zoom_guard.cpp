/*
 * Swallows Ctrl+wheel and the zoom gestures of a touchpad: returning true from an event filter
 * keeps the event from the watched object. Everything else goes to the base filter, so plain
 * scrolling still works.
 */
#include "host/qt/zoom_guard.hpp"

#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace orv::host {

bool ZoomGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel:
      if (static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) return true;
      break;
    case QEvent::NativeGesture: {
      const auto gesture = static_cast<QNativeGestureEvent*>(event)->gestureType();
      if (gesture == Qt::ZoomNativeGesture || gesture == Qt::SmartZoomNativeGesture) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orv::host
