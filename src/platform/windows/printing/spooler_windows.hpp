// The Windows print spooler (winspool) behind SpoolerApi. Linux reaches its
// installed printers through CUPS instead (platform/posix/printing/).
#pragma once

#include "platform/printing/spooler_api.hpp"

namespace orv::platform {

SpoolerApi& system_spooler();

}  // namespace orv::platform
