// The program's window keeps covering the monitor it is on: after a change
// of scale (WM_DPICHANGED, whose suggested rectangle is the system's guess
// and not the monitor) and after a change of resolution or monitors
// (WM_DISPLAYCHANGE), it has the monitor's whole rectangle again, and the
// web view is handed the new client area.
#include "host/webview2/main_window.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/param_name.hpp"

namespace orv::host {
namespace {

struct DisplayChange {
  const char* name;
  UINT message;
  WPARAM w_param;  // WM_DPICHANGED: the new scale; WM_DISPLAYCHANGE: bits per pixel
};

void PrintTo(const DisplayChange& change, std::ostream* out) {
  *out << change.name;
}

class MainWindowCoversItsMonitor : public ::testing::TestWithParam<DisplayChange> {};

TEST_P(MainWindowCoversItsMonitor, AfterTheChange) {
  const DisplayChange change = GetParam();
  MainWindowLook look;
  look.title = "Till window test";
  auto made = MainWindow::create(look);
  ASSERT_TRUE(made) << made.error();
  auto& window = **made;
  std::vector<RECT> client_areas;
  window.on_resize([&client_areas](const RECT& client) { client_areas.push_back(client); });

  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONEAREST),
                              &monitor));
  const RECT whole = monitor.rcMonitor;
  // Somewhere else, smaller: where a change of resolution or scale leaves a
  // window that does not follow it.
  ASSERT_TRUE(SetWindowPos(window.handle(), nullptr, whole.left + 40, whole.top + 30, 400, 300,
                           SWP_NOZORDER | SWP_NOACTIVATE));
  client_areas.clear();

  // The system's suggestion for a 150 % scale: the old rectangle scaled.
  RECT suggested{whole.left + 40, whole.top + 30, whole.left + 640, whole.top + 480};
  // WM_DISPLAYCHANGE: the new resolution.
  const LPARAM l_param = change.message == WM_DPICHANGED
                             ? reinterpret_cast<LPARAM>(&suggested)
                             : MAKELPARAM(whole.right - whole.left, whole.bottom - whole.top);
  SendMessageW(window.handle(), change.message, change.w_param, l_param);

  RECT now{};
  ASSERT_TRUE(GetWindowRect(window.handle(), &now));
  EXPECT_EQ(now.left, whole.left);
  EXPECT_EQ(now.top, whole.top);
  EXPECT_EQ(now.right, whole.right);
  EXPECT_EQ(now.bottom, whole.bottom);
  ASSERT_FALSE(client_areas.empty()) << "the web view was not given the new size";
  EXPECT_EQ(client_areas.back().right - client_areas.back().left, whole.right - whole.left);
  EXPECT_EQ(client_areas.back().bottom - client_areas.back().top, whole.bottom - whole.top);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MainWindowCoversItsMonitor,
    ::testing::Values(DisplayChange{"scale", WM_DPICHANGED, MAKEWPARAM(144, 144)},
                      DisplayChange{"resolution", WM_DISPLAYCHANGE, 32}),
    orv::testing::ParamName{});

}  // namespace
}  // namespace orv::host
