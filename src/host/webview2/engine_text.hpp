// Texts the WebView2 engine gives out: UTF-16 it allocated with
// CoTaskMemAlloc, which the receiver frees, read into the program's UTF-8.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "core/util/result.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

// Calls a getter of the engine's, `(object->*getter)(&text)`, and gives its
// text; a failed call gives the engine's error in words. The text is freed
// either way (an engine may hand one out with a failure).
// A text longer than `max_units` UTF-16 units fails unread ("the text is
// larger than {max_units} characters"), before any copy of it is made.
template <typename Object, typename Getter>
core::Result<std::string> engine_text(Object* object, Getter getter,
                                      std::size_t max_units = SIZE_MAX) {
  LPWSTR text = nullptr;
  const HRESULT result = (object->*getter)(&text);
  if (text != nullptr && SUCCEEDED(result) && max_units != SIZE_MAX &&
      std::wcslen(text) > max_units) {
    CoTaskMemFree(text);
    return core::fail("the text is larger than " + std::to_string(max_units) + " characters");
  }
  std::string utf8 = text != nullptr ? platform::to_utf8(text) : std::string();
  if (text != nullptr) CoTaskMemFree(text);
  if (FAILED(result)) return core::fail(platform::hresult_text(result));
  return utf8;
}

}  // namespace orv::host
