// The user's known folders (roaming and local application data), as UTF-8.
#pragma once

#include <string>

#include <windows.h>
#include <shlobj.h>

#include "core/util/result.hpp"

namespace orv::platform {

// The path of a known folder (FOLDERID_RoamingAppData, FOLDERID_LocalAppData,
// ...) as the shell gives it; nothing is created. Fails with the system's
// words for why the folder cannot be known.
core::Result<std::string> known_folder_path(REFKNOWNFOLDERID folder_id);

}  // namespace orv::platform
