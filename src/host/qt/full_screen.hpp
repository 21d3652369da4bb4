// Full screen for the till window that holds with or without a window
// manager. Asking for full screen is a request to the window manager; a bare
// X session (a till PC that starts straight into the program) has none, and
// the window would keep its normal size. So the window is also given its
// screen's geometry, and keeps following it while it is full screen.
#pragma once

class QWidget;

namespace orv::host {

// Shows `window` full screen over the whole of its screen.
void show_full_screen(QWidget* window);

}  // namespace orv::host
