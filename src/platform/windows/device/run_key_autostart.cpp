/*
 * Switches start at logon on and off, and reports it, through one REG_SZ value under
 * HKEY_CURRENT_USER. The quoted command is built once in the constructor; enabling writes it, and
 * the query compares the stored text with it. Nothing is cached, so the registry is read again on
 * each query. A UTF-8 path, such as current_executable_path returns, becomes wide text in
 * make_os_autostart before it reaches the class.
 */
#include "platform/windows/device/run_key_autostart.hpp"

#include <string>
#include <utility>

#include <windows.h>

#include "orv_build_settings.hpp"
#include "platform/device/os_autostart.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

class RunKeyAutostart final : public Autostart {
 public:
  RunKeyAutostart(std::wstring key, std::wstring value_name, std::wstring executable)
      : key_(std::move(key)), value_name_(std::move(value_name)), command_(run_command(executable)) {}

  core::Status enable() override {
    // The size is in bytes and must include the NUL: C:\a.exe in quotes is 10 characters, so 22
    // bytes.
    const auto bytes = static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), REG_SZ,
                                           command_.c_str(), bytes);
    if (status != ERROR_SUCCESS) return core::fail(system_error_text(static_cast<DWORD>(status)));
    return core::success();
  }

  core::Status disable() override {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str());
    // Already absent is what was asked for.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return core::fail(system_error_text(static_cast<DWORD>(status)));
    }
    return core::success();
  }

  core::Result<bool> is_enabled() override {
    DWORD bytes = 0;
    // Without a buffer this call only reports the size; the second call fetches the text.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), RRF_RT_REG_SZ,
                                  nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return core::fail(system_error_text(static_cast<DWORD>(status)));
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), RRF_RT_REG_SZ, nullptr,
                          data.data(), &bytes);
    // The value can be deleted between the two calls, which means off, not an error.
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return core::fail(system_error_text(static_cast<DWORD>(status)));
    // Drops the NUL and the spare room; left in, they would count as characters and the comparison
    // would fail.
    data.resize(wcsnlen(data.c_str(), data.size()));
    // Registered for another path (an older install) does not start this one.
    return data == command_;
  }

 private:
  std::wstring key_;
  std::wstring value_name_;
  std::wstring command_;
};

}  // namespace

// Without the quotes, a path with a space such as C:\Program Files could be split at the space
// when Windows runs it.
std::wstring run_command(const std::wstring& executable) { return L"\"" + executable + L"\""; }

std::unique_ptr<Autostart> make_run_key_autostart(std::wstring key, std::wstring value_name,
                                                  std::wstring executable) {
  return std::make_unique<RunKeyAutostart>(std::move(key), std::move(value_name), std::move(executable));
}

core::Result<std::string> current_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return core::fail(system_error_text(GetLastError()));
    // A truncated path returns the full buffer size, so only a smaller length is complete. The
    // buffer then doubles from 260, and the last size tried is 33280.
    if (length < buffer.size()) {
      buffer.resize(length);
      return to_utf8(buffer);
    }
    if (buffer.size() >= 32768) return core::fail(std::string("the program's path is too long"));
    buffer.resize(buffer.size() * 2);
  }
}

std::unique_ptr<Autostart> make_os_autostart(std::string executable_path) {
  return make_run_key_autostart(kRunKey, to_wide(build::kProductName), to_wide(executable_path));
}

}  // namespace orv::platform
