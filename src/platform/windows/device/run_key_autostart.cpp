#include "platform/windows/device/run_key_autostart.hpp"

#include <string>
#include <utility>

#include <windows.h>

#include "core/util/text.hpp"
#include "orv_build_settings.hpp"
#include "platform/device/os_autostart.hpp"

namespace orv::platform {
namespace {

std::wstring wide(std::string_view utf8) {
  const std::u16string text = core::utf8_to_utf16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view text) {
  return core::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string error_text(LSTATUS code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer != nullptr) message = core::trim_white_space(narrow(std::wstring_view(buffer, length)));
  if (buffer != nullptr) LocalFree(buffer);
  if (message.empty()) message = "Windows error";
  return message + " (error " + std::to_string(code) + ")";
}

class RunKeyAutostart final : public core::Autostart {
 public:
  RunKeyAutostart(std::wstring key, std::wstring value_name, std::wstring executable)
      : key_(std::move(key)), value_name_(std::move(value_name)), command_(run_command(executable)) {}

  core::Status enable() override {
    const auto bytes = static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), REG_SZ,
                                           command_.c_str(), bytes);
    if (status != ERROR_SUCCESS) return core::fail(error_text(status));
    return core::success();
  }

  core::Status disable() override {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str());
    // Already absent is what was asked for.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return core::fail(error_text(status));
    return core::success();
  }

  core::Result<bool> is_enabled() override {
    DWORD bytes = 0;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), RRF_RT_REG_SZ,
                                  nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return core::fail(error_text(status));
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_name_.c_str(), RRF_RT_REG_SZ, nullptr,
                          data.data(), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return core::fail(error_text(status));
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

std::wstring run_command(const std::wstring& executable) { return L"\"" + executable + L"\""; }

std::unique_ptr<core::Autostart> make_run_key_autostart(std::wstring key, std::wstring value_name,
                                                        std::wstring executable) {
  return std::make_unique<RunKeyAutostart>(std::move(key), std::move(value_name), std::move(executable));
}

core::Result<std::string> current_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return core::fail(error_text(static_cast<LSTATUS>(GetLastError())));
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    if (buffer.size() >= 32768) return core::fail(std::string("the program's path is too long"));
    buffer.resize(buffer.size() * 2);
  }
}

std::unique_ptr<core::Autostart> make_os_autostart(std::string executable_path) {
  return make_run_key_autostart(kRunKey, wide(build::kProductName), wide(executable_path));
}

}  // namespace orv::platform
