// An owning reference to a COM object: one Release for the one reference it
// holds. The WebView2 interfaces are used through it, without __uuidof (which
// MinGW-w64 does not know for the SDK's interfaces).
#pragma once

#include <utility>

namespace orv::host {

template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes a reference the caller already holds (an out-parameter's).
  static ComRef adopt(Interface* object) {
    ComRef ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own (a parameter borrowed for the call).
  static ComRef share(Interface* object) {
    if (object != nullptr) object->AddRef();
    return adopt(object);
  }
  ComRef(const ComRef& other) : ComRef(share(other.object_)) {}
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }

  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Interface* object_ = nullptr;
};

}  // namespace orv::host
