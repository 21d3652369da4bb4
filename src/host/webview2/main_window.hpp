// The program's one Win32 window: frameless, covering the whole monitor it
// opens on, and again after a change of scale (WM_DPICHANGED), resolution or
// monitors (WM_DISPLAYCHANGE); never smaller than its minimum size when the
// system moves or sizes it. The web view will fill its client area.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <windows.h>

#include "core/util/result.hpp"

namespace orv::host {

struct MainWindowLook {
  std::string title;
  int min_width = 800;  // logical pixels (96 per inch)
  int min_height = 600;
};

class MainWindow {
 public:
  // Creates the window, hidden, on the monitor under the mouse pointer: the
  // screen the person starting the till is working at. Fails with the
  // system's words.
  static core::Result<std::unique_ptr<MainWindow>> create(const MainWindowLook& look);

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  HWND handle() const { return window_; }

  // Covers the whole monitor the window is on, shows it and takes the focus.
  void show_full_screen();

  // Runs with the new client area each time the window's size changes (the
  // web view fills it), and with the window's focus (which the web view
  // takes on).
  void on_resize(std::function<void(const RECT& client)> handler) { on_resize_ = std::move(handler); }
  void on_focus(std::function<void()> handler) { on_focus_ = std::move(handler); }

 private:
  explicit MainWindow(const MainWindowLook& look) : look_(look) {}
  // Gives the window the whole of `monitor`, with SetWindowPos's `flags`.
  void cover_monitor(HMONITOR monitor, UINT flags);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w_param,
                                           LPARAM l_param);
  LRESULT handle_message(HWND window, UINT message, WPARAM w_param, LPARAM l_param);

  MainWindowLook look_;
  HWND window_ = nullptr;
  std::function<void(const RECT&)> on_resize_;
  std::function<void()> on_focus_;
};

// Runs the UI thread's message loop until WM_QUIT and gives its exit code.
int run_message_loop();

}  // namespace orv::host
