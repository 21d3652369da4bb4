// One lock per printer key, so jobs for one printer never overlap while jobs
// for different printers run side by side. The table lock guards only the
// lookup; each printer lock is shared by reference counting, so a job keeps
// its lock alive whatever happens to the table.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orv::core {

class PrintLocks {
 public:
  // The printer lock for `key`, added unlocked the first time it is asked for.
  std::shared_ptr<std::mutex> lock_for(const std::string& key);
  // Number of printer keys seen so far (entries are never removed).
  std::size_t size() const;

 private:
  mutable std::mutex table_lock_;
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> locks_;
};

}  // namespace orv::core
