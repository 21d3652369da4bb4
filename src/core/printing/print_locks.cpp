#include "core/printing/print_locks.hpp"

namespace orv::core {

std::shared_ptr<std::mutex> PrintLocks::lock_for(const std::string& key) {
  std::lock_guard<std::mutex> guard(table_lock_);
  auto& slot = locks_[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

std::size_t PrintLocks::size() const {
  std::lock_guard<std::mutex> guard(table_lock_);
  return locks_.size();
}

}  // namespace orv::core
