// The orvane-till program: registers the local origin's scheme, makes the
// application, puts the program together on the Qt host and runs it. It
// reads no command-line options, and hands none to Qt or its web engine.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/app/application.hpp"
#include "core/device/device_info.hpp"
#include "core/device/os_name.hpp"
#include "core/updates/update_wiring.hpp"
#include "core/url/reference_urls.hpp"
#include "host/common/embedded_files.hpp"
#include "host/common/keep_awake_or_warn.hpp"
#include "host/qt/engine_doors.hpp"
#include "host/qt/local_scheme.hpp"
#include "host/qt/qt_host.hpp"
#include "orv_build_settings.hpp"
#include "platform/device/device_facts.hpp"

namespace {

int fail_start(const std::string& error) {
  std::fprintf(stderr, "error while running %s: %s\n",
               std::string(orv::build::kProductName).c_str(), error.c_str());
  return 101;
}

std::string page_shell_script() {
  for (const auto& file : orv::host::page_shell_files()) {
    return std::string(reinterpret_cast<const char*>(file.data), file.size);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  orv::host::close_engine_doors();
  // Only the program's own name goes to Qt: no -platform, -style or
  // --webEngineArgs from whoever started it.
  char fallback_name[] = "orvane-till";
  int qt_argc = 1;
  char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : fallback_name, nullptr};

  std::string error;
  if (!orv::host::register_local_scheme(std::string(orv::build::kLocalOrigin), &error)) {
    return fail_start(error);
  }
  // The web engine shares its GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(qt_argc, qt_argv);

  // Made once: the host's access list and the application compare pages
  // with the same two URLs.
  const orv::core::ReferenceUrls urls =
      orv::core::make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin);

  // The host hands page calls and second starts to the application, which
  // needs the host to exist first.
  std::unique_ptr<orv::core::Application> application;
  orv::host::HostConfig config = orv::host::default_host_config();
  config.command_handler = [&application](orv::core::PageCall call) {
    return application && application->dispatch(std::move(call));
  };
  config.on_second_start = [&application] {
    if (application) application->second_start();
  };
  config.is_local_origin = [local_origin = urls.local_origin](const std::string& url) {
    return orv::core::is_local_origin(orv::core::parse_reference_url(url), local_origin);
  };
  config.is_site_origin = [site = urls.site](const std::string& url) {
    return orv::core::is_site_origin(orv::core::parse_reference_url(url), site);
  };
  orv::host::QtHost host(std::move(config));

  orv::core::ApplicationParts parts;
  parts.platform = std::string(orv::platform::platform_name());
  parts.shell_script = page_shell_script();
  parts.os_name = orv::core::os_display_name();
  parts.device_name = orv::core::current_device_name();
  parts.keep_awake = [] { orv::host::keep_awake_or_warn(); };
  parts.updates = orv::core::make_update_service(host, host.runtime(), &host.idle_source());
  application = std::make_unique<orv::core::Application>(host, urls, std::move(parts));

  auto ran = host.run([&application] { return application->start_up(); });
  application->shut_down();
  const int code = ran ? *ran : fail_start(ran.error());
  if (host.background_work_left()) {
    // Work that outlived the end's wait (a print to a printer that never
    // answers) still uses the application and the host: the process ends
    // here, with those threads, instead of destroying what they use. The
    // log has written every record already.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
