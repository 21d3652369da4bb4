// A CUPS scheduler of the test's own: cupsd in the foreground with its
// configuration, spool, cache, state and logs in a temporary folder,
// listening only on a local socket in that folder. Queues are added with the
// CUPS tools pointed at that socket (-h), so the system's CUPS and its
// configuration are never touched. The scheduler is stopped, and the folder
// removed, when the object goes away, on every path. Linux-only.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

extern char** environ;

namespace orv::testing {

class PrivateCupsd {
 public:
  // Why these tests cannot run here, or nullopt when they can.
  static std::optional<std::string> missing() {
    for (const char* tool : {"cupsd", "lpadmin", "cupsdisable", "cupsreject"}) {
      if (!find_tool(tool)) {
        return std::string(tool) +
               " is not installed (Debian package cups): no private CUPS "
               "server can be started";
      }
    }
    if (::getpwnam("lp") == nullptr) return std::string("there is no user lp for cupsd to run as");
    if (::geteuid() != 0) return std::string("cupsd needs root to run its helpers as lp");
    return std::nullopt;
  }

  PrivateCupsd() : folder_("orv-cupsd-") {
    namespace fs = std::filesystem;
    // cupsd runs its helpers as lp, which must reach the folder.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    const passwd* lp = ::getpwnam("lp");
    for (const char* dir : {"spool", "cache", "state", "log", "tmp"}) {
      fs::create_directory(folder_.path() / dir);
      if (lp != nullptr && ::chown(folder_.file(dir).c_str(), lp->pw_uid, lp->pw_gid) != 0) {
        throw std::runtime_error(std::string("cannot hand ") + dir + " to lp");
      }
    }
    write(folder_.file("cupsd.conf"),
          "Listen " + socket() +
              "\n"
              "LogLevel warn\n"
              "WebInterface No\n"
              "Browsing No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // cupsd refuses to run its helpers as root: lp, as Debian's own does.
    write(folder_.file("cups-files.conf"),
          "ServerRoot " + folder_.str() +
              "\n"
              "RequestRoot " +
              folder_.file("spool") +
              "\n"
              "CacheDir " +
              folder_.file("cache") +
              "\n"
              "StateDir " +
              folder_.file("state") +
              "\n"
              "TempDir " +
              folder_.file("tmp") +
              "\n"
              "ErrorLog " +
              folder_.file("log/error_log") +
              "\n"
              "AccessLog " +
              folder_.file("log/access_log") +
              "\n"
              "PageLog " +
              folder_.file("log/page_log") +
              "\n"
              "User lp\nGroup lp\nSystemGroup root\nFileDevice No\n");
    start();
  }

  ~PrivateCupsd() { stop(); }

  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  std::string socket() const { return folder_.file("cups.sock"); }
  std::string folder() const { return folder_.str(); }

  // A raw queue (no driver) whose device is `device_uri`, enabled and
  // accepting jobs.
  void add_queue(const std::string& name, const std::string& device_uri) {
    run("lpadmin", {"-p", name, "-E", "-v", device_uri});
  }
  void set_default(const std::string& name) { run("lpadmin", {"-d", name}); }
  // Runs a CUPS tool against this server; throws when it fails.
  void run(const std::string& tool, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-h", socket()});
    const int status = spawn_and_wait(*find_tool(tool.c_str()), arguments);
    if (status != 0)
      throw std::runtime_error(tool + " failed with status " + std::to_string(status));
  }

  // The scheduler stops answering, then answers again.
  void freeze() { ::kill(pid_, SIGSTOP); }
  void thaw() { ::kill(pid_, SIGCONT); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    if (!wait_for_exit(std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      wait_for_exit(std::chrono::seconds(5));
    }
    pid_ = -1;
  }

 private:
  static std::optional<std::string> find_tool(const char* name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
      const std::string path = std::string(dir) + "/" + name;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
  }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  static pid_t spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + program);
    }
    return pid;
  }

  static int spawn_and_wait(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = spawn(program, arguments);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void start() {
    pid_ = spawn(*find_tool("cupsd"),
                 {"-f", "-c", folder_.file("cupsd.conf"), "-s", folder_.file("cups-files.conf")});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < give_up) {
      if (answers()) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("cupsd ended at start; its log is in " + folder_.file("log"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    throw std::runtime_error("cupsd did not start listening within 15 seconds");
  }

  bool answers() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket();
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    path.copy(address.sun_path, path.size());
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  bool wait_for_exit(std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TempFolder folder_;
  pid_t pid_ = -1;
};

}  // namespace orv::testing
