// Texts the WebView2 engine gives out: UTF-16 it allocated with
// CoTaskMemAlloc, which the receiver frees, read into the program's UTF-8.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <string>

#include "core/util/result.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

// Calls a getter of the engine's, `(object->*getter)(&text)`, and gives its
// text; a failed call gives the engine's error in words. The text is freed
// either way (an engine may hand one out with a failure).
template <typename Object, typename Getter>
core::Result<std::string> engine_text(Object* object, Getter getter) {
  LPWSTR text = nullptr;
  const HRESULT result = (object->*getter)(&text);
  std::string utf8 = text != nullptr ? platform::to_utf8(text) : std::string();
  if (text != nullptr) CoTaskMemFree(text);
  if (FAILED(result)) return core::fail(platform::hresult_text(result));
  return utf8;
}

}  // namespace orv::host
