// The till window on a bare X server with no window manager, as on a till PC
// that starts straight into the program: full screen must still cover the
// whole screen. The test starts its own Xvfb on a display number the server
// picks, and runs this program's Qt on it through xcb.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "host/qt/qt_host.hpp"
#include "host_test_app.hpp"

extern char** environ;

namespace {

constexpr int kScreenWidth = 1600;  // not the window's normal 1280x800
constexpr int kScreenHeight = 1000;

// Why the X server could not start; empty when it runs.
std::string g_no_server;

// An Xvfb of our own: it writes the display number it chose to a pipe.
class Xvfb {
 public:
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  // Gives the display (":N"), or empty with `error` set.
  std::string start(std::string* error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      *error = std::string("no pipe: ") + std::strerror(errno);
      return {};
    }
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // the copy is inherited
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                       const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      pid_ = -1;
      *error = std::string("Xvfb could not be started: ") + std::strerror(spawned);
      return {};
    }
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, 15000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      *error = "Xvfb started but named no display within 15 s";
      return {};
    }
    return ":" + number;
  }

 private:
  pid_t pid_ = -1;
};

// Where the X server itself has the window: its position on the root window
// and its size.
QRect server_geometry(WId window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return {};
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!geometry) return {};
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr);
  QRect rect;
  if (origin) rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  free(origin);
  free(geometry);
  return rect;
}

TEST(BareXSession, AFullScreenTillWindowCoversTheScreen) {
  if (!g_no_server.empty()) GTEST_SKIP() << "no X server for this test: " << g_no_server;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->geometry(), QRect(0, 0, kScreenWidth, kScreenHeight));

  orv::host::HostConfig config;
  config.product_name = "Orvane Till";
  config.app_id = "com.orvane.till.test";
  config.version = "0.1.0";
  config.local_origin = "orvtill://localhost";
  config.site_url = "http://127.0.0.1:9/";
  config.start_page_files.insert("index.html", "<!doctype html><title>t</title><p>start</p>");
  config.single_instance = false;
  orv::host::QtHost host(config);

  orv::core::WindowSpec window_spec;
  window_spec.label = "main";
  window_spec.url = "orvtill://localhost/index.html";
  window_spec.title = "Orvane Till";
  window_spec.width = 1280;
  window_spec.height = 800;
  window_spec.fullscreen = true;
  ASSERT_TRUE(host.create_window(window_spec).ok());
  QWebEngineView* view = host.view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 15000));
  const QRect full(0, 0, kScreenWidth, kScreenHeight);
  // The server has the last word on where the window is.
  QRect seen;
  const bool covers = QTest::qWaitFor([&] {
    seen = server_geometry(view->winId());
    return seen == full;
  }, 5000);
  EXPECT_TRUE(covers) << "the window is at " << seen.x() << "," << seen.y() << " " << seen.width()
                      << "x" << seen.height() << ", the screen is " << kScreenWidth << "x" << kScreenHeight;
  EXPECT_TRUE(view->isFullScreen());

  // Shown again (a second start brings the window to the front): still all of it.
  ASSERT_TRUE(host.show("main").ok());
  QTest::qWait(200);
  EXPECT_EQ(server_geometry(view->winId()), full);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  Xvfb xvfb;
  const std::string display = xvfb.start(&g_no_server);
  if (display.empty()) return RUN_ALL_TESTS();  // the test says why it skips

  // Only this program draws on the X server; everything else stays off screen.
  qputenv("DISPLAY", QByteArray::fromStdString(display));
  qputenv("QT_QPA_PLATFORM", "xcb");
  return orv::testing::run_tests_in_application(argc, argv);
}
