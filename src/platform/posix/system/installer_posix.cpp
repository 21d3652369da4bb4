#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/installer.hpp"

extern char** environ;

namespace orv::platform {

core::Result<std::string> create_private_download_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string pattern = base + "orvane-till-update.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder with mode 0700 under a name nobody can guess.
  if (!mkdtemp(buffer.data())) {
    return core::fail("could not create a folder for the download in " + base + ": " +
                      std::strerror(errno));
  }
  return std::string(buffer.data());
}

std::string installer_file_name() {
  return "installer";
}

core::Status run_installer(const std::string& path, std::string_view /*install_mode*/) {
  // On Linux the installer is a program of its own that asks nothing; the
  // mode only matters to the Windows installer.
  if (chmod(path.c_str(), S_IRWXU) != 0) {
    return core::fail("could not make the installer executable: " +
                      std::string(std::strerror(errno)));
  }
  std::vector<char> program(path.begin(), path.end());
  program.push_back('\0');
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  int spawn_error = posix_spawn(&pid, program.data(), nullptr, nullptr, argv, environ);
  if (spawn_error != 0) {
    return core::fail("could not start the installer: " + std::string(std::strerror(spawn_error)));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return core::fail("lost track of the installer: " + std::string(std::strerror(errno)));
    }
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return core::success();
    return core::fail("the installer ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    return core::fail("the installer was stopped by signal " + std::to_string(WTERMSIG(status)));
  }
  return core::fail(std::string("the installer ended abnormally"));
}

}  // namespace orv::platform
