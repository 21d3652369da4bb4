// The program's own start-up work before the first navigation, step by
// step, with the real functions the till calls, each in a fresh home folder
// (a first start) and again in the same one (every later start). Prints the
// median time of each step. No web engine runs here: what the engine costs
// is startup_bench.mjs's breakdown.
//   bench_startup_steps [runs]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/device/autostart.hpp"
#include "core/device/device_info.hpp"
#include "core/device/os_name.hpp"
#include "core/settings/settings_store.hpp"
#include "core/util/log.hpp"
#include "host/common/program_autostart.hpp"
#include "host/common/program_wiring.hpp"
#include "host/qt/keep_awake_dbus.hpp"
#include "host/qt/page_scripts.hpp"
#include "host/qt/qt_host.hpp"
#include "host/qt/single_instance.hpp"
#include "platform/posix/settings/xdg_folders.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The name doubles as the key for the collected timings, so two steps with the same name would
// pool their samples.
struct Step {
  const char* name;
  std::function<void()> run;
};

// Takes its own copy, so sorting leaves the caller's samples in the order of the runs. An even
// count gives the upper of the two middle values: 4 samples pick index 2, the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Changes the environment of the whole process, replacing values already set, so it has to run
// before any step looks up a folder.
void point_home_at(const QString& home) {
  const auto set = [](const char* name, const QString& value) {
    ::setenv(name, value.toLocal8Bit().constData(), 1);
  };
  set("HOME", home);
  set("XDG_RUNTIME_DIR", home);
  set("XDG_DATA_HOME", home + "/data");
  set("XDG_CONFIG_HOME", home + "/config");
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, as is a negative count. The default
  // of 21 is odd, so its median is the true middle sample, index 10.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  QCoreApplication app(argc, argv);
  const std::string app_id = "bench.startup.steps";

  // Lives outside the steps so that the claim made in the first one lasts while the others run, as
  // it would in a running program.
  std::unique_ptr<orv::host::SingleInstance> instance;
  std::vector<Step> steps = {
      {"single instance (lock file, local socket)",
       [&] {
         auto base = orv::host::single_instance_base(QString::fromStdString(app_id));
         if (!base) return;
         instance = std::make_unique<orv::host::SingleInstance>(*base);
         (void)instance->claim([] {});
       }},
      {"log file opened",
       [&] {
         if (auto folder = orv::platform::xdg_data_dir(app_id); folder) {
           (void)orv::core::log::open_log_file(*folder + "/logs");
         }
       }},
      {"start line written",
       [] {
         orv::core::log::info(orv::core::log::kLib, "bench start line, site https://till.example/");
       }},
      {"OS name and device name",
       [] {
         (void)orv::core::os_display_name();
         (void)orv::core::current_device_name();
       }},
      {"keep-awake (D-Bus)", [] { (void)orv::host::keep_awake_through_dbus(); }},
      {"settings read, start with the OS applied",
       [&] {
         auto autostart = orv::host::make_program_autostart();
         const auto settings = orv::core::read_settings(orv::platform::xdg_config_dir(app_id));
         orv::core::apply_autostart(*autostart, settings.autostart);
       }},
      {"host configuration (start page copied)", [] { (void)orv::host::default_host_config(); }},
      {"page scripts read (invoke, shell, opener)",
       [] {
         (void)orv::host::ipc_bootstrap_script();
         (void)orv::host::page_shell_script();
         (void)orv::host::opener_script();
       }},
  };

  std::map<std::string, std::vector<double>> first;
  std::map<std::string, std::vector<double>> later;
  for (int i = 0; i < runs; ++i) {
    // A new folder for each run makes pass 0 a first start. Pass 1 finds what pass 0 left there,
    // and the folder is deleted when the run ends.
    QTemporaryDir home;
    point_home_at(home.path());
    for (int pass = 0; pass < 2; ++pass) {
      for (const Step& step : steps) {
        const auto began = Clock::now();
        step.run();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        (pass == 0 ? first : later)[step.name].push_back(ms);
      }
      // Both must be released before the next pass, which creates its own instance and opens the
      // log again, and before the folder holding their files is removed.
      instance.reset();
      orv::core::log::close_log_file();
    }
  }

  std::printf("median of %d runs, ms: first start / later start\n", runs);
  double first_total = 0;
  double later_total = 0;
  for (const Step& step : steps) {
    const double a = median(first[step.name]);
    const double b = median(later[step.name]);
    // The total adds up the medians and is not the median of whole runs. Steps taking 1, 2, 9 and
    // 9, 1, 2 ms give 2 + 2 = 4, though the runs took 10, 3 and 11.
    first_total += a;
    later_total += b;
    std::printf("  %-45s %7.2f %7.2f\n", step.name, a, b);
  }
  std::printf("  %-45s %7.2f %7.2f\n", "total", first_total, later_total);
  return 0;
}
