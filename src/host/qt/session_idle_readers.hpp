// Where a Linux desktop session reports how long it has gone without input.
// Each reader answers nullopt when its source is not there, so the idle
// source falls back to the next one, and finally to the till window's own
// input (core::SessionIdleSource).
#pragma once

#include "core/device/session_idle.hpp"

namespace orv::host {

// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor, GetIdletime in
// milliseconds) on the session bus.
orv::core::SessionIdleReader mutter_idle_reader();

// The X server's screen saver extension (XScreenSaverQueryInfo, idle in
// milliseconds) on $DISPLAY, through a short connection of its own.
orv::core::SessionIdleReader x11_idle_reader();

}  // namespace orv::host
