#include "core/util/log_rotating_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "core/util/log_format.hpp"

namespace orv::core::log {

namespace fs = std::filesystem;

namespace {

// File names as UTF-8 on every OS (path::string() on Windows would use the
// ANSI code page and can fail).
std::string utf8_name(const fs::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

fs::path from_utf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += from_utf8(suffix);
  return result;
}

// The C library's text for the error of the call that just failed.
std::string errno_reason() {
  const int code = errno;
  if (code == 0) return "no reason given";
  return std::generic_category().message(code);
}

void warn_on_standard_error(const WallClock& now, std::string_view message) {
  const std::string line = format_line(now(), Level::Warn, kLib, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string dated_file_name(std::chrono::system_clock::time_point when) {
  return "till_" + format_stamp(when) + ".log";
}

bool is_dated_file_name(std::string_view name) {
  constexpr std::string_view prefix = "till_";
  constexpr std::string_view suffix = ".log";
  return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

RotatingFile::RotatingFile(RotatingFileOptions options) : options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return std::chrono::system_clock::now(); };
  if (options_.keep == 0) options_.keep = 1;  // the file just rotated always stays
  if (!options_.report_problem) {
    options_.report_problem = [now = options_.now](std::string_view message) {
      warn_on_standard_error(now, message);
    };
  }
  path_ = options_.dir / from_utf8(kLogFileName);
}

Result<std::unique_ptr<RotatingFile>> RotatingFile::open(RotatingFileOptions options) {
  try {
    std::error_code ec;
    fs::create_directories(options.dir, ec);
    if (ec) {
      const std::u8string dir = options.dir.u8string();
      return fail("cannot create the log folder " + std::string(dir.begin(), dir.end()) + ": " +
                  ec.message());
    }
    std::unique_ptr<RotatingFile> file(new RotatingFile(std::move(options)));
    if (!file->open_current()) return fail(std::string("cannot open the log file for writing"));
    return file;
  } catch (const std::exception& e) {
    return fail(std::string("cannot open the log file: ") + e.what());
  }
}

bool RotatingFile::open_current() noexcept {
  try {
    if (out_.is_open()) out_.close();
    out_.clear();
    out_.open(path_, std::ios::binary | std::ios::app);
    if (!out_.is_open()) return false;
    std::error_code ec;
    const auto existing = fs::file_size(path_, ec);
    size_ = ec ? 0 : static_cast<std::uint64_t>(existing);
    return true;
  } catch (...) {
    return false;
  }
}

void RotatingFile::append(std::string_view bytes) noexcept {
  try {
    if (bytes.empty()) return;
    if (write_record(bytes)) {
      reported_ = false;
    } else {
      report_once();
    }
  } catch (...) {
    // The log never throws; the record still reached the other destinations.
  }
}

bool RotatingFile::write_record(std::string_view bytes) {
  errno = 0;
  if (!out_.is_open() && !open_current()) return note_problem(errno_reason());
  if (size_ > 0 && size_ + bytes.size() > options_.max_bytes && !rotate()) return false;
  errno = 0;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (out_) {
    size_ += bytes.size();
    return true;
  }
  const std::string reason = errno_reason();
  // The bytes may be partly on disk: the next write opens the file afresh
  // and learns its real size.
  out_.close();
  return note_problem(reason);
}

bool RotatingFile::note_problem(std::string reason) {
  problem_ = std::move(reason);
  return false;
}

void RotatingFile::report_once() noexcept {
  if (reported_) return;
  reported_ = true;
  try {
    options_.report_problem("cannot write to till.log (" + problem_ +
                            "); records go to standard output only until the file can be "
                            "written again");
  } catch (...) {
  }
}

bool RotatingFile::rotate() noexcept {
  try {
    out_.close();
    const fs::path dated = options_.dir / from_utf8(dated_file_name(options_.now()));
    std::error_code ec;
    if (fs::exists(dated, ec)) {
      fs::rename(dated, with_suffix(dated, ".bak"), ec);
      if (ec) {
        // Renaming till.log now would overwrite that file: keep everything
        // as it is and try again on the next write.
        open_current();
        return note_problem("cannot rotate it: " + ec.message());
      }
    }
    fs::rename(path_, dated, ec);
    if (ec) {
      open_current();
      return note_problem("cannot rotate it: " + ec.message());
    }
    delete_oldest_dated(dated);
    errno = 0;
    if (!open_current()) return note_problem(errno_reason());
    return true;
  } catch (...) {
    open_current();
    return note_problem("cannot rotate it");
  }
}

void RotatingFile::delete_oldest_dated(const fs::path& newest) noexcept {
  try {
    struct Dated {
      fs::file_time_type written;
      std::string name;
      fs::path path;
    };
    std::vector<Dated> older;
    std::error_code ec;
    const std::string newest_name = utf8_name(newest);
    for (fs::directory_iterator it(options_.dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code entry_ec;
      if (!it->is_regular_file(entry_ec)) continue;
      std::string name = utf8_name(it->path());
      if (!is_dated_file_name(name) || name == newest_name) continue;
      const auto written = fs::last_write_time(it->path(), entry_ec);
      older.push_back({entry_ec ? fs::file_time_type::min() : written, std::move(name), it->path()});
    }
    // Oldest first: by the time of the last write, then by name (whose stamp
    // sorts by time), so that a clock set back, or a daylight-saving change
    // of the local time, never makes the file just rotated look oldest.
    std::sort(older.begin(), older.end(), [](const Dated& a, const Dated& b) {
      return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    const std::size_t keep_older = options_.keep - 1;
    for (std::size_t i = 0; i + keep_older < older.size(); ++i) {
      std::error_code remove_ec;
      fs::remove(older[i].path, remove_ec);
    }
  } catch (...) {
    // Old files left behind are retried at the next rotation.
  }
}

}  // namespace orv::core::log
