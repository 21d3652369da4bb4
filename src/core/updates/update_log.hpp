// Where the update code's log records go: the program's log under the target
// orv_till_lib::updates, or a recorder in tests.
#pragma once

#include <functional>
#include <string>

#include "core/util/log.hpp"

namespace orv::core {

using UpdateLog = std::function<void(log::Level level, const std::string& message)>;

// Writes to the program's log with the target orv_till_lib::updates.
UpdateLog program_update_log();

}  // namespace orv::core
