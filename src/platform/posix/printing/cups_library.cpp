#include "platform/posix/printing/cups_library.hpp"

#include <dlfcn.h>

#include <string>

namespace orv::platform {

core::Result<CupsLibrary> load_cups_library(const char* file) {
  // Local: the library's symbols serve only the pointers looked up here.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return core::fail(why ? std::string(why) : std::string(file) + ": could not be loaded");
  }
  CupsLibrary library;
  std::string missing;
#define ORV_CUPS_LOOKUP(name)                                                    \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (library.name == nullptr && missing.empty()) missing = #name;
  ORV_CUPS_FUNCTIONS(ORV_CUPS_LOOKUP)
#undef ORV_CUPS_LOOKUP
  if (!missing.empty()) {
    dlclose(handle);
    return core::fail(std::string(file) + ": has no function " + missing);
  }
  // Never closed: the library keeps per-thread state and may have started
  // threads of its own.
  return library;
}

const core::Result<CupsLibrary>& cups_library() {
  static const core::Result<CupsLibrary> library = load_cups_library(kCupsLibraryFile);
  return library;
}

}  // namespace orv::platform
