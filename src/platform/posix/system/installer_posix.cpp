#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/util/error_text.hpp"
#include "platform/system/installer.hpp"

extern char** environ;

namespace orv::platform {

std::optional<InstallerTarget> self_update_target() {
  // The Linux till comes from its package and is updated with the system's
  // other software; only the Windows program installs its own updates.
  return std::nullopt;
}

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
                      posix_error_text(errno));
  }
  return std::string(buffer.data());
}

std::string installer_file_name() {
  return "installer";
}

core::Status start_installer(const std::string& path, std::string_view /*install_mode*/) {
  // On Linux the installer is a program of its own that asks nothing; the
  // mode only matters to the Windows installer.
  if (chmod(path.c_str(), S_IRWXU) != 0) {
    return core::fail("could not make the installer executable: " +
                      posix_error_text(errno));
  }
  std::vector<char> program(path.begin(), path.end());
  program.push_back('\0');
  char* argv[] = {program.data(), nullptr};

  // The exec's outcome comes back through a pipe that closes on a
  // successful exec; a failed one writes its errno first.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return core::fail("could not start the installer: " + posix_error_text(errno));
  }
  // Two forks: the middle process ends at once, so the installer belongs to
  // no one here (no zombie, not in this program's session) and lives on
  // after the program has ended. Only async-signal-safe calls after fork.
  pid_t middle = fork();
  if (middle == 0) {
    setsid();
    pid_t installer = fork();
    if (installer == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(program.data(), argv, environ);
    }
    if (installer > 0) _exit(0);
    int error = errno;  // the failed exec's, or the failed fork's
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  int fork_error = errno;
  close(report[1]);
  if (middle < 0) {
    close(report[0]);
    return core::fail("could not start the installer: " + posix_error_text(fork_error));
  }
  // The middle process ends right after its fork: this wait is short.
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    return core::fail("could not start the installer: " + posix_error_text(exec_error));
  }
  return core::success();
}

}  // namespace orv::platform
