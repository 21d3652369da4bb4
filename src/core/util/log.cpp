#include "core/util/log.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/util/log_format.hpp"
#include "core/util/log_rotating_file.hpp"

namespace orv::core::log {

namespace {

std::string_view view(spdlog::string_view_t text) { return {text.data(), text.size()}; }

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Error:
      return spdlog::level::err;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Info:
      return spdlog::level::info;
  }
  return spdlog::level::info;
}

Level from_spdlog(spdlog::level::level_enum level) {
  if (level >= spdlog::level::err) return Level::Error;
  if (level == spdlog::level::warn) return Level::Warn;
  return Level::Info;
}

// "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message" for every destination.
class LineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    const std::string line =
        format_line(msg.time, from_spdlog(msg.level), view(msg.logger_name), view(msg.payload));
    dest.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<spdlog::formatter> clone() const override {
    return std::make_unique<LineFormatter>();
  }
};

// till.log with the dated rotation.
class TillFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit TillFileSink(std::unique_ptr<RotatingFile> file) : file_(std::move(file)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    try {
      spdlog::memory_buf_t line;
      formatter_->format(msg, line);
      file_->append(std::string_view(line.data(), line.size()));
    } catch (...) {
    }
  }
  void flush_() override {}  // every record is flushed as it is written

 private:
  std::unique_ptr<RotatingFile> file_;
};

// Standard output. Written with stdio rather than a console handle, and
// never throwing: a missing or broken stdout (a program without a console)
// must not keep a record from the other destinations.
class StdoutSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    try {
      spdlog::memory_buf_t line;
      formatter_->format(msg, line);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    } catch (...) {
    }
  }
  void flush_() override { std::fflush(stdout); }
};

// Hands records to a test's callback.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void set(Capture capture) {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_ = std::move(capture);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    try {
      if (capture_) capture_(from_spdlog(msg.level), view(msg.logger_name), view(msg.payload));
    } catch (...) {
      // A failing observer must not cost the record its other destinations.
    }
  }
  void flush_() override {}

 private:
  Capture capture_;
};

struct LogState {
  LogState() {
    auto out = std::make_shared<StdoutSink>();
    out->set_formatter(std::make_unique<LineFormatter>());
    shared->add_sink(out);
    shared->add_sink(capture);
  }

  std::mutex mutex;  // guards `loggers` and `file`
  std::shared_ptr<spdlog::sinks::dist_sink_mt> shared =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::sinks::sink> file;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

// Never destroyed: records written while the program's statics are torn
// down must still find their logger.
LogState& state() {
  static LogState* const instance = new LogState();
  return *instance;
}

std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.loggers.find(std::string(target));
  if (found != s.loggers.end()) return found->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(target), s.shared);
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  // A destination that fails must not turn into an exception or noise.
  logger->set_error_handler([](const std::string&) {});
  s.loggers.emplace(std::string(target), logger);
  return logger;
}

}  // namespace

Status open_log_file(const std::string& log_dir) {
  try {
    RotatingFileOptions options;
    options.dir = std::filesystem::path(std::u8string(log_dir.begin(), log_dir.end()));
    auto file = RotatingFile::open(std::move(options));
    if (!file) return fail(file.error());
    auto sink = std::make_shared<TillFileSink>(std::move(file).value());
    sink->set_formatter(std::make_unique<LineFormatter>());
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) s.shared->remove_sink(s.file);
    s.file = std::move(sink);
    s.shared->add_sink(s.file);
    return success();
  } catch (const std::exception& e) {
    return fail(std::string("cannot open the log file: ") + e.what());
  }
}

void close_log_file() {
  try {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) s.shared->remove_sink(s.file);
    s.file.reset();
  } catch (...) {
  }
}

void set_capture(Capture capture) {
  try {
    state().capture->set(std::move(capture));
  } catch (...) {
  }
}

void write(Level level, std::string_view target, std::string_view message) {
  try {
    logger_for(target)->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
  } catch (...) {
    // The log never throws.
  }
}

}  // namespace orv::core::log
