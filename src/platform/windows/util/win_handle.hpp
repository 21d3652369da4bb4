// A Win32 kernel object handle (a file, a mutex, a process, a thread, an
// access token) owned by the program's one handle owner and given back with
// CloseHandle, whose outcome `close()` hands on.
#pragma once

#include <windows.h>

#include "core/util/unique_handle.hpp"

namespace orv::platform {

struct CloseWin32Handle {
  BOOL operator()(HANDLE handle) const { return ::CloseHandle(handle); }
};
using OwnedHandle = core::UniqueHandle<HANDLE, CloseWin32Handle>;

// Memory that a Win32 call allocated for its caller with LocalAlloc.
struct FreeLocalMemory {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

}  // namespace orv::platform
