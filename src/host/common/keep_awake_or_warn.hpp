// Asks the OS to keep the PC awake; a refusal is logged as a warning and the
// program goes on.
#pragma once

#include "core/util/log.hpp"
#include "platform/system/keep_awake.hpp"

namespace orv::host {

inline void keep_awake_or_warn() {
  if (auto kept = platform::keep_awake(); !kept) {
    core::log::warn(core::log::kLib, "could not keep the PC awake: " + kept.error());
  }
}

}  // namespace orv::host
