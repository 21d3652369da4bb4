// The orvane-till program: registers the local origin's scheme, makes the
// application, puts the program together on the Qt host and runs it. It
// reads no command-line options, and hands none to Qt or its web engine.
#include <QApplication>
#include <string>

#include "core/app/program.hpp"
#include "core/updates/update_wiring.hpp"
#include "host/common/keep_awake_or_warn.hpp"
#include "host/common/program_wiring.hpp"
#include "host/qt/engine_doors.hpp"
#include "host/qt/local_scheme.hpp"
#include "host/qt/qt_host.hpp"
#include "orv_build_settings.hpp"
#include "platform/device/device_facts.hpp"

int main(int argc, char** argv) {
  orv::host::close_engine_doors();
  // Only the program's own name goes to Qt: no -platform, -style or
  // --webEngineArgs from whoever started it.
  char fallback_name[] = "orvane-till";
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : fallback_name, nullptr};

  std::string error;
  if (!orv::host::register_local_scheme(std::string(orv::build::kLocalOrigin), &error)) {
    return orv::core::fail_start(error);
  }
  // The web engine shares its GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(qt_argc, qt_argv);
  // Lets the desktop match the window with the installed desktop entry (its
  // name and icon), which is named after the app id.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(orv::build::kAppId.data(),
                                                        static_cast<qsizetype>(orv::build::kAppId.size())));

  // The host hands page calls and second starts to the program, whose
  // application needs the host to exist first; the host's access list and
  // the application compare pages with the program's reference URLs.
  orv::core::Program program;
  orv::host::HostConfig config = orv::host::default_host_config();
  orv::host::connect_program(config, program);
  orv::host::QtHost host(std::move(config));

  orv::core::ProgramFacts facts;
  facts.platform = std::string(orv::platform::platform_name());
  facts.shell_script = orv::host::page_shell_script();
  // On Linux the keep-awake request is one or two D-Bus round trips (the
  // session's screen saver, then logind), which are not tied to a thread:
  // they go to the blocking pool so that the window and its first page do
  // not wait for the buses. The request is still placed at this step.
  facts.keep_awake = [&host] {
    host.spawn_blocking([&host] { orv::host::keep_awake_or_warn(host.keep_awake()); });
  };
  facts.updates = orv::core::make_update_service(host, host.runtime(), &host.idle_source());
  facts.printers = &host.installed_printers();
  program.make_application(host, std::move(facts));

  auto ran = host.run([&program] { return program.start_up(); });
  program.shut_down();
  return orv::core::finish_program(std::move(ran), host.background_work_left());
}
