// Text at the edge of the Windows API: the program works in UTF-8, the wide
// Windows calls take and give UTF-16, and error codes are shown with the
// system's own words for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv::platform {

// UTF-8 to UTF-16 for the wide calls; each ill-formed sequence becomes
// U+FFFD, so a bad byte never cuts a name short.
std::wstring to_wide(std::string_view utf8);

// UTF-16 from a wide call to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);

// The system's message for an error code (FormatMessageW from the system
// message table), in UTF-8 with the white space around it removed; empty
// when the system has no text for the code, so each caller says that in
// its own words.
std::string system_message(std::uint32_t code);

// The same for a code of a system module that keeps its own message table
// (WinHTTP's 12xxx codes are in winhttp.dll): the module's text, else the
// system's.
std::string system_message(std::uint32_t code, const wchar_t* module_name);

// The message followed by the number, "Access is denied. (error 5)"; "Windows
// error (error {code})" when the system has no text for it.
std::string system_error_text(std::uint32_t code);
std::string system_error_text(std::uint32_t code, const wchar_t* module_name);

// A COM result the same way, with the number in the hexadecimal form
// Microsoft's documentation lists them in: "The system cannot find the file
// specified. (HRESULT 0x80070002)".
std::string hresult_text(std::int32_t result);

}  // namespace orv::platform
