// The orvane-till program: registers the local origin's scheme, makes the
// application, and runs the host with the start-up step. It reads no
// command-line options.
#include <QApplication>
#include <cstdio>
#include <string>

#include "host/qt/local_scheme.hpp"
#include "host/qt/qt_host.hpp"
#include "orv_build_settings.hpp"

namespace {

int fail_start(const std::string& error) {
  std::fprintf(stderr, "error while running %s: %s\n", std::string(orv::build::kProductName).c_str(),
               error.c_str());
  return 101;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!orv::host::register_local_scheme(std::string(orv::build::kLocalOrigin), &error)) {
    return fail_start(error);
  }
  // The web engine shares its GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  orv::host::QtHost host(orv::host::default_host_config());
  auto ran = host.run([&host]() -> orv::core::Status {
    orv::host::keep_awake_or_warn();
    orv::core::WindowSpec window;
    window.label = std::string(orv::core::kMainWindow);
    window.url = std::string(orv::build::kLocalOrigin) + "/index.html";
    window.title = std::string(orv::build::kProductName);
    return host.create_window(window);
  });
  if (!ran) return fail_start(ran.error());
  return *ran;
}
