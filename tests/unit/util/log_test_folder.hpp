// A fresh folder for log files, removed with its contents afterwards, and
// helpers to read what landed in it.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace orv::testing {

class LogFolder : public TempFolder {
 public:
  LogFolder() : TempFolder("orv-log-") {}

  std::string read(const std::string& name) const {
    std::ifstream in(path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path() / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Names of the plain files in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }
  std::vector<std::string> dated_names() const {
    std::vector<std::string> result;
    for (auto& name : names()) {
      if (name.rfind("till_", 0) == 0 && name.size() > 9 &&
          name.compare(name.size() - 4, 4, ".log") == 0) {
        result.push_back(name);
      }
    }
    return result;
  }
};

// The time point of a local date and time (as a till's clock shows it).
inline std::chrono::system_clock::time_point local_time_point(int year, int month, int day,
                                                              int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace orv::testing
