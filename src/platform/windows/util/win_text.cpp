/*
 * Converts text between UTF-8 and UTF-16 and turns error codes into readable text. Each message
 * starts in format_message, which gives trimmed UTF-8 or an empty string; system_message passes
 * that on as it is, while system_error_text and hresult_text put "Windows error" in place of an
 * empty one and append the number.
 */
#include "platform/windows/util/win_text.hpp"

#include <windows.h>

#include <cstdio>

#include "core/util/text.hpp"
#include "platform/windows/util/win_handle.hpp"

namespace orv::platform {

// wchar_t is UTF-16 on Windows, so the portable converters do the work and
// invalid input is treated the same way on every OS.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring to_wide(std::string_view utf8) {
  const std::u16string text = core::utf8_to_utf16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string to_utf8(std::wstring_view wide) {
  return core::utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

namespace {

// FormatMessageW from `module`'s message table (when given and loaded),
// then from the system's.
std::string format_message(std::uint32_t code, const wchar_t* module_name) {
  // No insert values are passed, so IGNORE_INSERTS leaves marks such as %1 in the text as they
  // are.
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // GetModuleHandleW does not load the module: if it is not in the process yet, the handle is null
  // and only the system's table is searched.
  HMODULE module = module_name ? ::GetModuleHandleW(module_name) : nullptr;
  if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The call stores the address of memory it allocated itself in buffer; this owner frees it on
  // both returns below.
  const auto owned = core::UniqueHandle<void*, FreeLocalMemory>::unless(nullptr, buffer);
  if (length == 0 || buffer == nullptr) return {};
  return core::trim_white_space(to_utf8(std::wstring_view(buffer, length)));
}

std::string numbered(std::string message, std::uint32_t code) {
  if (message.empty()) message = "Windows error";
  return message + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::string system_message(std::uint32_t code) {
  return format_message(code, nullptr);
}

std::string system_message(std::uint32_t code, const wchar_t* module_name) {
  return format_message(code, module_name);
}

std::string system_error_text(std::uint32_t code) {
  return numbered(system_message(code), code);
}

std::string system_error_text(std::uint32_t code, const wchar_t* module_name) {
  return numbered(system_message(code, module_name), code);
}

std::string hresult_text(std::int32_t result) {
  // As unsigned, the sign bit is an ordinary top bit: -2147024894 becomes 2147942402, printed as
  // 0x80070002.
  const auto code = static_cast<std::uint32_t>(result);
  std::string message = system_message(code);
  if (message.empty()) message = "Windows error";
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
  return message + " (HRESULT " + number + ")";
}

}  // namespace orv::platform
