// Saving into a folder the OS refuses to change. The tests run as root, where
// permission bits do not stop writes, so the folder is made immutable (which
// stops root too); plain permission bits serve for other users.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/device/autostart.hpp"
#include "core/settings/settings_commands.hpp"
#include "platform/settings/settings_files.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

// Makes a folder unwritable for as long as it lives, by whatever means works
// for this user here; `works()` says whether a probe write was really refused.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::string folder) : folder_(std::move(folder)) {
    if (set_immutable(true)) {
      immutable_ = true;
    } else {
      ::chmod(folder_.c_str(), 0555);
      chmodded_ = true;
    }
    // The probe shows whether the lock holds, whichever way was used. O_EXCL makes the open
    // succeed only by creating a new entry, which is what a locked folder must refuse. If it
    // succeeds, as for root with only mode 0555 in place, the probe is deleted again and works_
    // stays false.
    const std::string probe = platform::join_path(folder_, "probe");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    } else {
      works_ = true;
    }
  }
  // Undoes only what the constructor did. A test declares this object in its body, so the folder
  // is writable again before the fixture's temp member is destroyed.
  ~UnwritableFolder() {
    if (immutable_) set_immutable(false);
    if (chmodded_) ::chmod(folder_.c_str(), 0700);
  }
  // A copy's destructor would unlock the folder while the original still counts on it.
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  bool works() const { return works_; }

 private:
  // Returns false when the folder can't be opened or either ioctl is refused, for example by a
  // file system without such flags or for lack of privilege; the constructor then falls back to
  // permission bits.
  bool set_immutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      // The flags are read first and one bit is changed, so the folder's other flags survive.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string folder_;
  bool immutable_ = false;
  bool chmodded_ = false;
  bool works_ = false;
};

class ReadOnlySettingsFolder : public ::testing::Test {
 protected:
  testing::TempFolder temp;
  // Members are initialised in the order declared, so temp must stay above folder, and folder
  // above file.
  std::string folder = platform::join_path(temp.str(), "com.orvane.till");
  std::string file = platform::join_path(folder, "till-settings.json");
  SettingsFolder where() const { return folder; }
};

TEST_F(ReadOnlySettingsFolder, SavingFailsWithTheSettingsTextAndTheFileStaysAsItWas) {
  // The first save has to come before the lock, while the folder and file can still be written.
  ASSERT_TRUE(update_settings(where(), [](LocalSettings& s) {
                s.receipt = ReceiptPrinter{NetworkTarget{"192.168.1.50", 9100}, "Bar", 42, DrawerPin::Pin2};
              }).ok());
  const std::string before = testing::read_bytes(file);

  UnwritableFolder locked(folder);
  if (!locked.works()) GTEST_SKIP() << "no way to make a folder unwritable for this user on this file system";

  // Differs from the stored "Bar" printer, so a save that got through would show in the bytes.
  const ReceiptPrinter kitchen{InstalledTarget{"Kitchen"}, "", 48, DrawerPin::None};
  auto saved = save_receipt_printer_command(kitchen, where());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().rfind("Couldn't save the settings: ", 0), 0u) << saved.error();
  EXPECT_GT(saved.error().size(), std::string("Couldn't save the settings: ").size());
  EXPECT_EQ(testing::read_bytes(file), before);

  // The settings still read as they were.
  const LocalSettings now = read_settings(where());
  ASSERT_TRUE(now.receipt.has_value());
  EXPECT_EQ(now.receipt->label, "Bar");
}

TEST_F(ReadOnlySettingsFolder, AFailedAutostartSaveLeavesTheOsRegistrationAlone) {
  ASSERT_TRUE(update_settings(where(), [](LocalSettings&) {}).ok());
  const std::string before = testing::read_bytes(file);
  UnwritableFolder locked(folder);
  if (!locked.works()) GTEST_SKIP() << "no way to make a folder unwritable for this user on this file system";

  // Counts only attempts to change the registration; asking for its state through is_enabled is
  // allowed and leaves calls at 0.
  struct Untouchable final : platform::Autostart {
    int calls = 0;
    Status enable() override { return ++calls, success(); }
    Status disable() override { return ++calls, success(); }
    Result<bool> is_enabled() override { return false; }
  } facility;
  auto reply = autostart_command(false, facility, where());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().rfind("Couldn't save the settings: ", 0), 0u) << reply.error();
  EXPECT_EQ(facility.calls, 0);
  EXPECT_EQ(testing::read_bytes(file), before);
}

}  // namespace
}  // namespace orv::core
