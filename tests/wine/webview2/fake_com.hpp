// The plumbing of the scripted WebView2 fakes: reference counting, the
// interfaces an object answers QueryInterface for, texts handed out the way
// the engine hands them out, and a macro for the many members the host never
// calls (they answer E_NOTIMPL, so a call the test did not expect fails).
#pragma once

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/webview2/com_ref.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::testing {

// COM interfaces have no virtual destructor; a fake deletes itself through
// its own virtual one when the last reference goes.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

#define ORV_FAKE_UNUSED(method, ...)                       \
  HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { \
    return E_NOTIMPL;                                      \
  }
#define ORV_FAKE_UNUSED_EVENT(name, Handler)                     \
  ORV_FAKE_UNUSED(add_##name, Handler*, EventRegistrationToken*) \
  ORV_FAKE_UNUSED(remove_##name, EventRegistrationToken)

// `Interface` is the most derived interface the fake implements; `iids` are
// every interface id it answers for besides IUnknown.
template <typename Interface>
class FakeCom : public Interface {
 public:
  explicit FakeCom(std::initializer_list<const IID*> iids) : iids_(iids) {}
  FakeCom(const FakeCom&) = delete;
  FakeCom& operator=(const FakeCom&) = delete;
  virtual ~FakeCom() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    bool offered = IsEqualIID(requested, IID_IUnknown);
    for (const IID* iid : iids_) offered = offered || IsEqualIID(requested, *iid);
    if (!offered) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Stops answering for an interface, as an older engine would.
  void withdraw(const IID& iid) {
    std::erase_if(iids_, [&](const IID* offered) { return IsEqualIID(*offered, iid); });
  }

 private:
  std::vector<const IID*> iids_;
  std::atomic<ULONG> references_{1};
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// A new fake with the one reference the returned ComRef holds.
template <typename Fake, typename... Args>
host::ComRef<Fake> make_fake(Args&&... args) {
  return host::ComRef<Fake>::adopt(new Fake(std::forward<Args>(args)...));
}

// Another reference to a fake, as one of the interfaces it implements.
template <typename Interface, typename Fake>
host::ComRef<Interface> as_interface(const host::ComRef<Fake>& fake) {
  return host::ComRef<Interface>::share(fake.get());
}

// A text out-parameter as the engine fills it: UTF-16 the receiver frees
// with CoTaskMemFree.
inline HRESULT give_text(const std::string& utf8, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::wstring wide = platform::to_wide(utf8);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  CopyMemory(*out, wide.c_str(), bytes);
  return S_OK;
}

inline std::string text_of(LPCWSTR text) {
  return text != nullptr ? platform::to_utf8(text) : std::string();
}

// Hands out another reference to `object` through an out-parameter.
template <typename Interface, typename Object>
HRESULT give_object(const host::ComRef<Object>& object, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = object.get();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

// The handlers registered for one event, and firing them as the engine does.
template <typename Handler>
struct FakeEvent {
  std::vector<host::ComRef<Handler>> handlers;

  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    handlers.push_back(host::ComRef<Handler>::share(handler));
    token->value = static_cast<__int64>(handlers.size());
    return S_OK;
  }
  // Every handler's result; S_OK when all succeeded, else the last failure.
  template <typename Sender, typename Args>
  HRESULT fire(Sender* sender, Args* args) {
    HRESULT outcome = S_OK;
    auto copy = handlers;
    for (auto& handler : copy) {
      const HRESULT result = handler->Invoke(sender, args);
      if (FAILED(result)) outcome = result;
    }
    return outcome;
  }
};

}  // namespace orv::testing
