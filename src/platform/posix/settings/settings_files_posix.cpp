// Settings files on Linux: the XDG configuration folder, plain POSIX file
// calls with EINTR retried, fsync of the file before the rename and of the
// folder after it, so a power cut leaves the old or the new file whole. The
// settings file is only read once the opened descriptor shows a regular file
// of a sane size; the temporary file is always created new and never
// followed through a link.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/util/unique_handle.hpp"
#include "orv_build_settings.hpp"
#include "platform/posix/settings/xdg_folders.hpp"
#include "platform/posix/util/error_text.hpp"
#include "platform/settings/settings_files.hpp"

namespace orv::platform {
namespace {

std::string error_text(int code) {
  return posix_error_text(code) + " (error " + std::to_string(code) + ")";
}

core::Status fail_with_errno() { return core::fail(error_text(errno)); }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void close_quietly(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

struct CloseQuietly {
  void operator()(int fd) const { close_quietly(fd); }
};
using Descriptor = core::UniqueHandle<int, CloseQuietly>;

core::Failure<ReadFailure> read_failure(ReadFailureKind kind, std::string text) {
  return core::fail(ReadFailure{kind, std::move(text)});
}

// What a file that is not a regular one is, for the reader of a log.
std::string what_is_there(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

std::string too_large_text(std::uint64_t max_bytes) {
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// Removes the entry at `path` itself; unlink never follows a link.
core::Status remove_entry(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail_with_errno();
  return core::success();
}

}  // namespace

core::Result<std::string> app_settings_dir() { return xdg_config_dir(build::kAppId); }

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string parent_folder(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

core::Result<std::string> read_file(const std::string& path) {
  const int fd = open_retrying(path.c_str(), O_RDONLY);
  if (fd < 0) return core::fail(error_text(errno));
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return core::fail(error_text(code));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

core::Result<std::string, ReadFailure> read_regular_file(const std::string& path,
                                                         std::uint64_t max_bytes) {
  // O_NONBLOCK: opening a named pipe does not wait for a writer. O_NOCTTY: a
  // link to a terminal does not become the program's controlling terminal.
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return read_failure(ReadFailureKind::CannotRead, error_text(errno));
  const Descriptor owner(fd, CloseQuietly{});
  struct stat info {};
  if (::fstat(fd, &info) != 0) return read_failure(ReadFailureKind::CannotRead, error_text(errno));
  if (!S_ISREG(info.st_mode)) {
    return read_failure(ReadFailureKind::NotAFile, what_is_there(info.st_mode) + ", not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return read_failure(ReadFailureKind::TooLarge, too_large_text(max_bytes));
  }
  // The file may grow while it is read: one byte past the limit is enough to
  // know it is too large.
  std::string content;
  char buffer[8192];
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - content.size();
    const std::size_t want = room < sizeof buffer ? static_cast<std::size_t>(room) : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_failure(ReadFailureKind::CannotRead, error_text(errno));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > max_bytes) return read_failure(ReadFailureKind::TooLarge, too_large_text(max_bytes));
  }
  return content;
}

core::Status create_folders(const std::string& folder) {
  if (folder.empty()) return core::success();
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return core::success();
    return core::fail(error_text(ENOTDIR));
  }
  const std::string parent = parent_folder(folder);
  if (!parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_with_errno();
  return core::success();
}

core::Status write_file_flushed(const std::string& path, std::string_view bytes) {
  if (auto removed = remove_entry(path); !removed) return removed;
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return fail_with_errno();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      close_quietly(fd);
      return fail_with_errno();
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0) {
    close_quietly(fd);
    return fail_with_errno();
  }
  if (::close(fd) != 0 && errno != EINTR) return fail_with_errno();
  return core::success();
}

core::Status replace_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail_with_errno();
  // The rename lives in the folder's entries: flush the folder too. The file
  // is already in place, so a failure here is not reported as a failed save.
  std::string folder = parent_folder(to);
  if (folder.empty()) folder = ".";
  const int dir = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return core::success();
}

core::Status move_aside(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return core::success();
  // rename replaces a file with a file and an empty folder with a folder;
  // a folder and a file of the other kind first makes room.
  if (errno != ENOTDIR && errno != EISDIR) return fail_with_errno();
  if (auto removed = remove_entry(to); !removed) return removed;
  if (::rename(from.c_str(), to.c_str()) != 0) return fail_with_errno();
  return core::success();
}

}  // namespace orv::platform
