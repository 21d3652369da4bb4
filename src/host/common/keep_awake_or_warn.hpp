// The answer to a host's keep-awake request: a refusal is logged as a
// warning and the program goes on.
#pragma once

#include "core/util/log.hpp"
#include "core/util/result.hpp"

namespace orv::host {

inline void keep_awake_or_warn(const core::Status& kept) {
  if (!kept) {
    core::log::warn(core::log::kLib, "could not keep the PC awake: " + kept.error());
  }
}

}  // namespace orv::host
