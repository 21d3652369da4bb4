// The session's idle time from the X server's screen saver extension. Each
// question opens a connection of its own (not Qt's) and closes it again: the
// questions are minutes apart, and no connection is left to break when the X
// server goes away.
#include "host/qt/session_idle_readers.hpp"

// Last: Xlib defines macros (Status, None, Bool) that clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace orv::host {

namespace {

// Xlib ends the process when a connection breaks, unless the connection has
// an exit handler of its own that returns: then the question just fails.
void keep_running(Display*, void*) {}

std::optional<std::uint64_t> x11_idle_ms() {
  // No display (a session without X, or off screen): nothing to ask.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  XSetIOErrorExitHandler(display, keep_running, nullptr);
  std::optional<std::uint64_t> idle;
  int event_base = 0;
  int error_base = 0;
  if (XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
      if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) idle = info->idle;
      XFree(info);
    }
  }
  XCloseDisplay(display);
  return idle;
}

}  // namespace

orv::core::SessionIdleReader x11_idle_reader() {
  return {"the X11 screen saver extension", x11_idle_ms};
}

}  // namespace orv::host
