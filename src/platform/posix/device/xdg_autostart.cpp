// Start with the desktop session on Linux: an XDG autostart entry named after
// the application identifier in the user's configuration folder.
#include <cerrno>
#include <memory>
#include <string>

#include <unistd.h>

#include "orv_build_settings.hpp"
#include "platform/device/os_autostart.hpp"
#include "platform/posix/device/desktop_entry.hpp"
#include "platform/posix/settings/xdg_folders.hpp"
#include "platform/posix/util/error_text.hpp"
#include "platform/settings/settings_files.hpp"

namespace orv::platform {
namespace {

// In the user's configuration folder, decided where every per-user folder is.
core::Result<std::string> autostart_entry_path() {
  auto folder = xdg_config_dir("autostart");
  if (!folder) return folder;
  return join_path(*folder, std::string(build::kAppId) + ".desktop");
}

class XdgAutostart final : public Autostart {
 public:
  explicit XdgAutostart(std::string executable) : executable_(std::move(executable)) {}

  core::Status enable() override {
    auto path = autostart_entry_path();
    if (!path) return core::fail(std::move(path).error());
    const std::string entry = autostart_desktop_entry(build::kProductName, executable_);
    // The till enables itself at every start: an entry that already says exactly
    // this is left as it is, which spares two flushes to disk on each start.
    if (auto current = read_file(*path); current && *current == entry) return core::success();
    if (auto made = create_folders(parent_folder(*path)); !made) return made;
    const std::string temp = *path + ".tmp";
    if (auto written = write_file_flushed(temp, entry); !written) return written;
    return replace_file(temp, *path);
  }

  core::Status disable() override {
    auto path = autostart_entry_path();
    if (!path) return core::fail(std::move(path).error());
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
      return core::fail(posix_error_text(errno) + " (error " + std::to_string(errno) + ")");
    }
    return core::success();
  }

  core::Result<bool> is_enabled() override {
    auto path = autostart_entry_path();
    if (!path) return core::fail(std::move(path).error());
    auto text = read_file(*path);
    if (!text) return false;
    return desktop_entry_runs(*text, desktop_exec_value(executable_));
  }

 private:
  std::string executable_;
};

}  // namespace

core::Result<std::string> current_executable_path() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return core::fail(posix_error_text(errno));
  if (static_cast<std::size_t>(length) >= buffer.size()) {
    return core::fail(std::string("the program's path is too long"));
  }
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

std::unique_ptr<Autostart> make_os_autostart(std::string executable_path) {
  return std::make_unique<XdgAutostart>(std::move(executable_path));
}

}  // namespace orv::platform
