// An application-wide event filter that keeps the till page at its own
// size: the web engine would zoom it for Ctrl and the mouse wheel and for a
// touchpad's pinch, which at a till only ever happen by accident. Those
// events are dropped; every other event passes. (A touch screen's pinch is
// the engine's own: its switches turn it off, see engine_doors.hpp.)
#pragma once

#include <QObject>

namespace orv::host {

class ZoomGuard : public QObject {
  Q_OBJECT
 public:
  explicit ZoomGuard(QObject* parent = nullptr) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orv::host
