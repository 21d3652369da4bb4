// The program's one handle owner. Owns one handle of an outside resource (a
// socket, an open printer, a started print document, a file, a Win32 kernel
// object, a WinHTTP, libcurl or CUPS object) and gives it back exactly once:
// early through `close()`, which hands on what giving it back returned, or
// else when the owner goes out of scope, on whichever path that happens.
// Movable, not copyable; a moved-from or default-made owner owns nothing.
// Each kind of handle brings its own small `Close` function object.
#pragma once

#include <utility>

namespace orv::core {

// `Close` is a small function object, called as close(handle).
template <typename Handle, typename Close>
class UniqueHandle {
 public:
  // Owns nothing, until an owner is moved in.
  UniqueHandle() : handle_{}, close_{}, owned_(false) {}

  explicit UniqueHandle(Handle handle, Close close = Close{})
      : handle_(handle), close_(std::move(close)) {}

  // Owns `handle` unless it is `failed`, what the call that opens it returns
  // when it opened nothing (nullptr, INVALID_HANDLE_VALUE, -1).
  static UniqueHandle unless(Handle failed, Handle handle, Close close = Close{}) {
    UniqueHandle owner(handle, std::move(close));
    owner.owned_ = !(handle == failed);
    return owner;
  }

  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(other.handle_),
        close_(std::move(other.close_)),
        owned_(std::exchange(other.owned_, false)) {}

  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      release_if_owned();
      handle_ = other.handle_;
      close_ = std::move(other.close_);
      owned_ = std::exchange(other.owned_, false);
    }
    return *this;
  }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  ~UniqueHandle() { release_if_owned(); }

  Handle get() const { return handle_; }
  bool owns() const { return owned_; }
  explicit operator bool() const { return owned_; }

  // Gives the handle back now, for a caller that needs the outcome. Only
  // while the handle is owned; afterwards the owner owns nothing.
  decltype(auto) close() {
    owned_ = false;
    return close_(handle_);
  }

 private:
  void release_if_owned() {
    if (owned_) (void)close();
  }

  Handle handle_;
  Close close_;
  bool owned_ = true;
};

}  // namespace orv::core
