// The WebView2 event handlers the till's web view registers, as COM objects
// around functions (com_handler.hpp), one name per event.
#pragma once

#include <utility>

#include "WebView2.h"
#include "host/webview2/com_handler.hpp"

namespace orv::host {

using NavigationStartingHandler =
    ComHandler<ICoreWebView2NavigationStartingEventHandler,
               IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
               ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequestedHandler =
    ComHandler<ICoreWebView2NewWindowRequestedEventHandler,
               IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
               ICoreWebView2NewWindowRequestedEventArgs*>;
using ContentLoadingHandler =
    ComHandler<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
               ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using NavigationCompletedHandler =
    ComHandler<ICoreWebView2NavigationCompletedEventHandler,
               IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
               ICoreWebView2NavigationCompletedEventArgs*>;
using ProcessFailedHandler =
    ComHandler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using WebMessageReceivedHandler =
    ComHandler<ICoreWebView2WebMessageReceivedEventHandler,
               IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
               ICoreWebView2WebMessageReceivedEventArgs*>;
using WebResourceRequestedHandler =
    ComHandler<ICoreWebView2WebResourceRequestedEventHandler,
               IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
               ICoreWebView2WebResourceRequestedEventArgs*>;
using FrameCreatedHandler =
    ComHandler<ICoreWebView2FrameCreatedEventHandler, IID_ICoreWebView2FrameCreatedEventHandler,
               ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs*>;
using FrameWebMessageReceivedHandler =
    ComHandler<ICoreWebView2FrameWebMessageReceivedEventHandler,
               IID_ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame*,
               ICoreWebView2WebMessageReceivedEventArgs*>;
using ScriptAddedHandler =
    ComHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
               IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
               LPCWSTR>;
using ScriptRanHandler =
    ComHandler<ICoreWebView2ExecuteScriptCompletedHandler,
               IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

// Registers a new handler around `function` with `add` (one of the
// ICoreWebView2 add_ methods) and drops this side's reference: the engine
// holds it from then on.
template <typename Handler, typename Object, typename Add, typename Function>
HRESULT add_handler(Object* object, Add add, Function function) {
  // Handler has to be named by the caller, while the other template parameters are deduced from
  // the arguments. The function moves into the handler and lives as long as the handler does, so
  // whatever it captures by pointer or reference must stay valid until the engine lets go of it.
  auto* handler = Handler::make(std::move(function));
  // Needed because the add_ methods write a token here, but it is dropped on return: a handler
  // registered this way cannot be taken off again with the matching remove_ method. The script
  // completion handlers above go to methods that take no token, so they do not fit this function.
  EventRegistrationToken token{};
  // The method is called through a member pointer, so a handler type that does not suit the event
  // fails to compile.
  const HRESULT result = (object->*add)(handler, &token);
  // On success the engine's own reference keeps the handler alive past this point. On a refused
  // registration this was the last reference, and the handler goes together with its function.
  // Either way the pointer must not be used afterwards.
  handler->Release();
  // Passed on unchanged: after a failure the function will not run for this event, and only the
  // caller can act on that.
  return result;
}

}  // namespace orv::host
