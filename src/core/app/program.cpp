/*
 * Keeps the reference URLs from the beginning and the application from the moment a host exists,
 * and turns the outcome of a run into an exit code. Until make_application has run, forwarded
 * calls do nothing or give false, while the origin tests need only the URLs. start_up is stricter
 * and fails without an application.
 */
#include "core/app/program.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/device/device_info.hpp"
#include "core/device/os_name.hpp"
#include "core/util/log.hpp"
#include "orv_build_settings.hpp"

namespace orv::core {

Program::Program() : Program(make_reference_urls(build::kSiteUrl, build::kLocalOrigin)) {}

Program::Program(ReferenceUrls urls) : urls_(std::move(urls)) {}

Program::~Program() = default;

bool Program::dispatch(PageCall call) {
  return application_ && application_->dispatch(std::move(call));
}

void Program::second_start() {
  if (application_) application_->second_start();
}

bool Program::is_local_origin(const std::string& url) const {
  return is_local_origin(parse_reference_url(url));
}

bool Program::is_site_origin(const std::string& url) const {
  return is_site_origin(parse_reference_url(url));
}

// The free function needs its full name: inside the class, the plain name finds the member
// overloads and hides it.
bool Program::is_local_origin(const Url& url) const {
  return orv::core::is_local_origin(url, urls_.local_origin);
}

bool Program::is_site_origin(const Url& url) const {
  return orv::core::is_site_origin(url, urls_.site);
}

void Program::make_application(Host& host, ProgramFacts facts) {
  ApplicationParts parts;
  parts.platform = std::move(facts.platform);
  parts.shell_script = std::move(facts.shell_script);
  parts.os_name = os_display_name();
  parts.device_name = current_device_name();
  parts.keep_awake = std::move(facts.keep_awake);
  // Must come before the move below. A moved-from shared_ptr is null, so a later test would report
  // updates as off in every build.
  updates_off_ = facts.updates == nullptr;
  parts.updates = std::move(facts.updates);
  parts.printers = facts.printers;
  application_ = std::make_unique<Application>(host, urls_, std::move(parts));
}

Status Program::start_up() {
  if (!application_) return fail(std::string("the program was started without its application"));
  auto started = application_->start_up();
  // Logged even when start-up failed, because the result is returned only afterwards.
  if (updates_off_) log::info(log::kUpdates, kUpdatesOffText);
  return started;
}

void Program::shut_down() {
  if (application_) application_->shut_down();
}

int fail_start(const std::string& error) {
  const std::string text = "error while running " + std::string(build::kProductName) + ": " + error;
  log::error(log::kLib, text);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  return kFailedStartStatus;
}

int finish_program(Result<int> ran, bool background_work_left) {
  // A run that gave 0 ends with 0; a failed one is logged, printed and ends with 101.
  const int code = ran ? *ran : fail_start(ran.error());
  if (background_work_left) {
    // Work that outlived the end's wait (a print to a printer that never
    // answers) still uses the application and the host: the process ends
    // here, with those threads, instead of destroying what they use. The
    // log has written every record already.
    std::fflush(nullptr);
    // _Exit runs no static destructors and no atexit handlers, so nothing the remaining threads
    // use is torn down under them.
    std::_Exit(code);
  }
  return code;
}

}  // namespace orv::core
