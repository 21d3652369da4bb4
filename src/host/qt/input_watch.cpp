/*
 * Stamps the current tick on key, mouse, wheel, touch and tablet press events, in an atomic that
 * another thread can read while events arrive.
 */
#include "host/qt/input_watch.hpp"

#include <QEvent>
#include <chrono>

namespace orv::host {

InputWatch::InputWatch(QObject* parent) : QObject(parent), last_input_tick_(0) {
  // Creation counts as input, so idle time starts here and not at tick 0.
  last_input_tick_.store(tick_count());
}

// Unsigned 32-bit subtraction of two ticks stays right across one wrap: 5 - 4294967290 gives 11.
std::uint32_t InputWatch::tick_count() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Milliseconds, wrapping at 2^32 like the OS tick count.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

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
  return QObject::eventFilter(watched, event);
}

}  // namespace orv::host
