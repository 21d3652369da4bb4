// Where the program and the files beside it are, and the per-user folders of
// the Windows program.
#pragma once

#include <string>

#include "core/util/result.hpp"

namespace orv::host {

// The folder of the running executable, without a final backslash.
core::Result<std::wstring> program_folder();

// The application's folder in the user's local application-data folder
// (FOLDERID_LocalAppData\<application identifier>); nothing is created.
core::Result<std::string> local_app_folder();

// Its "logs" folder, which holds till.log.
core::Result<std::string> log_folder();

// Its "WebView2" folder, the web view's user data folder (profile, cache).
core::Result<std::string> webview_data_folder();

}  // namespace orv::host
