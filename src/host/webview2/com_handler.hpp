// WebView2's completion and event handlers as COM objects around a function:
// the engine holds them by reference count and calls Invoke on the UI thread.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include <windows.h>
#include <unknwn.h>

namespace orv::host {

// COM interfaces have no virtual destructor: the object deletes itself, as
// its own final type, when the last reference goes.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// `Interface` is one of the SDK's handler interfaces (one Invoke method),
// `iid` its interface id from WebView2.h, `Args` Invoke's parameters.
template <typename Interface, const IID& iid, typename... Args>
class ComHandler final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // A new handler with one reference, which the caller releases after
  // handing it to the engine.
  static Interface* make(Function function) { return new ComHandler(std::move(function)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(requested, iid) || IsEqualIID(requested, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  explicit ComHandler(Function function) : function_(std::move(function)) {}
  virtual ~ComHandler() = default;

  std::atomic<ULONG> references_{1};
  Function function_;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace orv::host
