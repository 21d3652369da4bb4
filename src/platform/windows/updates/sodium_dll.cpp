/*
 * Loads libsodium from the folder of the running executable and hands back the addresses of the
 * functions the signature check calls. load_sodium_functions joins that folder and the DLL's name,
 * then passes the full path to load_sodium_functions_from, which fills the whole table or fails
 * with a text. A DLL that lacks one of the functions is unloaded again.
 */
#include "platform/windows/updates/sodium_dll.hpp"

#include <windows.h>

#include <vector>

#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

constexpr wchar_t kDllName[] = L"libsodium.dll";

// The folder of the running executable, without a final backslash.
core::Result<std::wstring> executable_folder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return core::fail("the program's own path is unknown: " +
                        system_error_text(GetLastError()));
    }
    // A path that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length means a whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return path.substr(0, path.find_last_of(L'\\'));
    }
    buffer.resize(buffer.size() * 2);
  }
}

template <typename Function>
bool find(HMODULE module, const char* name, Function& out) {
  out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

}  // namespace

core::Result<SodiumFunctions> load_sodium_functions_from(const std::wstring& path) {
  // The full path, and the DLL's own folder for what it loads in turn: no
  // copy from the current folder or the search path can stand in for it.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return core::fail("the signature library " + to_utf8(path) + " could not be loaded: " +
                      system_error_text(GetLastError()) +
                      "; it needs the Microsoft Visual C++ runtime (x64)");
  }
  SodiumFunctions functions;
  if (!find(module, "sodium_init", functions.init) ||
      !find(module, "crypto_sign_verify_detached", functions.sign_verify_detached) ||
      !find(module, "crypto_generichash_init", functions.generichash_init) ||
      !find(module, "crypto_generichash_update", functions.generichash_update) ||
      !find(module, "crypto_generichash_final", functions.generichash_final)) {
    // Saved before FreeLibrary, which may overwrite the last error. The chain stops at the first
    // missing name, so the code belongs to that lookup.
    const DWORD code = GetLastError();
    FreeLibrary(module);
    return core::fail("the signature library " + to_utf8(path) +
                      " lacks a function the signature check needs: " + system_error_text(code));
  }
  // The module is not freed here: the pointers lead into its code and would dangle.
  return functions;
}

core::Result<SodiumFunctions> load_sodium_functions() {
  auto folder = executable_folder();
  if (!folder) return core::fail(folder.error());
  return load_sodium_functions_from(*folder + L"\\" + kDllName);
}

}  // namespace orv::platform
