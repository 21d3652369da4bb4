/*
 * Adapts the program's log to the UpdateLog callback, fixing the target.
 */
#include "core/updates/update_log.hpp"

namespace orv::core {

UpdateLog program_update_log() {
  return [](log::Level level, const std::string& message) {
    log::write(level, log::kUpdates, message);
  };
}

}  // namespace orv::core
