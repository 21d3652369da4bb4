#include "host/webview2/main_window.hpp"

#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

constexpr wchar_t kWindowClass[] = L"OrvaneTillMainWindow";

core::Status register_window_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return core::fail(platform::system_error_text(GetLastError()));
  }
  return core::success();
}

RECT monitor_rect(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return RECT{0, 0, 1280, 800};
  return info.rcMonitor;
}

// The window's own scale in dots per inch: that of the monitor it is on
// (GetDpiForWindow, Windows 10 1607 and later, looked up so that the program
// still starts on older ones), else the system's.
int window_dpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window); dpi > 0) return static_cast<int>(dpi);
  }
  HDC context = GetDC(window);
  const int dpi = context != nullptr ? GetDeviceCaps(context, LOGPIXELSX) : 96;
  if (context != nullptr) ReleaseDC(window, context);
  return dpi > 0 ? dpi : 96;
}

// Logical pixels to the window's physical pixels.
int scaled(HWND window, int logical) {
  return MulDiv(logical, window_dpi(window), 96);
}

}  // namespace

core::Result<std::unique_ptr<MainWindow>> MainWindow::create(const MainWindowLook& look) {
  if (auto registered = register_window_class(&MainWindow::window_procedure); !registered) {
    return core::fail("could not register the window class: " + registered.error());
  }
  POINT pointer{0, 0};
  GetCursorPos(&pointer);
  const RECT area = monitor_rect(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY));

  std::unique_ptr<MainWindow> window(new MainWindow(look));
  // WS_POPUP: no frame, no caption; the till draws its own everything.
  HWND handle = CreateWindowExW(0, kWindowClass, platform::to_wide(look.title).c_str(),
                                WS_POPUP | WS_CLIPCHILDREN, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), window.get());
  if (handle == nullptr) {
    return core::fail("could not create the window: " +
                      platform::system_error_text(GetLastError()));
  }
  return window;
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    // The window no longer reaches this object once it is being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void MainWindow::cover_monitor(HMONITOR monitor, UINT flags) {
  const RECT area = monitor_rect(monitor);
  SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top, flags);
}

void MainWindow::show_full_screen() {
  cover_monitor(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), SWP_FRAMECHANGED);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(window_);
}

LRESULT CALLBACK MainWindow::window_procedure(HWND window, UINT message, WPARAM w_param,
                                              LPARAM l_param) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(l_param);
    auto* self = static_cast<MainWindow*>(created->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w_param, l_param);
  return self->handle_message(window, message, w_param, l_param);
}

LRESULT MainWindow::handle_message(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l_param);
      limits->ptMinTrackSize.x = scaled(window, look_.min_width);
      limits->ptMinTrackSize.y = scaled(window, look_.min_height);
      return 0;
    }
    case WM_SIZE:
      if (on_resize_ && w_param != SIZE_MINIMIZED) {
        RECT client{};
        GetClientRect(window, &client);
        on_resize_(client);
      }
      return 0;
    case WM_SETFOCUS:
      if (on_focus_) on_focus_();
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale, or its scale changed: the
      // system's suggested rectangle lies on that monitor, which the window
      // covers whole (the web view follows the new size and scale).
      const auto* suggested = reinterpret_cast<const RECT*>(l_param);
      cover_monitor(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST),
                    SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DISPLAYCHANGE:
      // A new resolution, or monitors added or taken away: cover the monitor
      // the window is on now (the nearest one when its own went).
      cover_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                    SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_DESTROY:
      // Closing the window ends the program; the window is gone for this
      // object from here on.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, w_param, l_param);
  }
}

int run_message_loop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace orv::host
