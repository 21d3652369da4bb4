// The program as each host's main puts it together: the reference URLs the
// host's access list and the application both compare pages with, the
// application once the host exists, and the end of a run with its exit code.
// A host's main makes the Program first (its configuration calls dispatch,
// second_start and the origin tests), then the host, then the application.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app/application.hpp"
#include "core/host/host.hpp"
#include "core/updates/update_service.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// What a host's main gives the program besides the host.
struct ProgramFacts {
  std::string platform;      // "windows" / "linux" (platform::platform_name())
  std::string shell_script;  // the page shell script
  std::function<void()> keep_awake;
  std::shared_ptr<UpdateService>
      updates;  // null: updates are off in this build (logged once at start)
  // The installed printers of this OS, which the host made (null: none).
  InstalledPrinters* printers = nullptr;
};

// Logged once at start by a build without the update service.
inline constexpr char kUpdatesOffText[] = "updates are off in this build";

class Program {
 public:
  Program();  // the reference URLs from the build settings
  // For tests: other reference URLs.
  explicit Program(ReferenceUrls urls);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const ReferenceUrls& urls() const { return urls_; }

  // For the host's configuration; safe before make_application (then: false / nothing).
  bool dispatch(PageCall call);
  void second_start();
  bool is_local_origin(const std::string& url) const;
  bool is_site_origin(const std::string& url) const;
  bool is_local_origin(const Url& url) const;
  bool is_site_origin(const Url& url) const;

  // Once the host exists: OS name and device name are found here.
  void make_application(Host& host, ProgramFacts facts);
  // The host calls it once on the UI thread; fails when there is no application.
  Status start_up();
  // The program is ending: stops the application's recoveries before the host goes.
  void shut_down();

 private:
  const ReferenceUrls urls_;
  bool updates_off_ = false;
  std::unique_ptr<Application> application_;
};

// The exit status of a start that could not go on.
inline constexpr int kFailedStartStatus = 101;

// "error while running {product}: {error}" on standard error and in the log;
// gives kFailedStartStatus.
int fail_start(const std::string& error);

// The exit code of a run (its error through fail_start). When background work
// outlived the end's wait the process ends here, with _Exit after flushing.
int finish_program(Result<int> ran, bool background_work_left);

}  // namespace orv::core
