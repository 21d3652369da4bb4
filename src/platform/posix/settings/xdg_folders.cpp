#include "platform/posix/settings/xdg_folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings/settings_files.hpp"

namespace orv::platform {
namespace {

// The XDG rules: a variable counts only when it holds an absolute path.
const char* absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

const passwd* own_account() { return ::getpwuid(::getuid()); }

std::string home_folder() {
  if (const char* home = absolute_variable("HOME")) return home;
  // Started without HOME (a service, a bare session): the account's own.
  if (const passwd* account = own_account();
      account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
    return account->pw_dir;
  }
  return {};
}

core::Result<std::string> base_folder(const char* variable, std::string_view under_home) {
  if (const char* value = absolute_variable(variable)) return std::string(value);
  const std::string home = home_folder();
  if (home.empty()) return core::fail(std::string("the home folder is not known"));
  return join_path(home, under_home);
}

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// A folder of this user's alone in a folder every user can write to (the
// temporary folder): made when missing; one that is not ours, or is
// something other than a folder (a link planted there), is never used, and
// one of ours that others could reach into is made private first.
core::Result<std::string> private_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return core::fail("could not make the single-instance folder " + folder + ": " +
                      os_error(errno));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return core::fail("could not read the single-instance folder " + folder + ": " +
                      os_error(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    return core::fail("the single-instance folder " + folder + " is not a folder");
  }
  if (info.st_uid != ::getuid()) {
    return core::fail("the single-instance folder " + folder + " belongs to another user");
  }
  if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return core::fail("could not make the single-instance folder " + folder +
                      " private: " + os_error(errno));
  }
  return folder;
}

}  // namespace

core::Result<std::string> xdg_config_dir(std::string_view app_id) {
  auto base = base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return join_path(*base, app_id);
}

core::Result<std::string> xdg_data_dir(std::string_view app_id) {
  auto base = base_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return join_path(*base, app_id);
}

core::Result<std::string> instance_folder(std::string_view app_id, std::string_view parent) {
  return private_folder(
      join_path(std::string(parent), std::string(app_id) + "-" + std::to_string(::getuid())));
}

}  // namespace orv::platform
