// The page side of the host's invoke function, put into the main frame of
// every page before the page's own scripts:
//
//   window.__ORV_IPC__.invoke(command, args) -> Promise
//
// Each call gets an id no other page can guess (a random token and a
// counter) and goes to the host object over Qt's web channel; the host
// answers with reply(id, ok, text), which settles the call with that id:
// text parsed as JSON, or kept as it is when it is not JSON. A reply for an
// id this page did not send, or sent once already, is ignored. Calls made
// before the channel is connected wait in a queue and go out in order.
// Arguments are a plain object (sent as JSON) or nothing (sent as {});
// anything else (an array, a typed array) goes as a bytes call that carries
// no argument text. Arguments JSON cannot hold reject the call at once.
//
// The host puts Qt's qwebchannel.js in place of the marker line below, inside
// a function where `module` is undefined, so the channel library stays out
// of the page's globals whatever the page defines later.
(function () {
'use strict';
if (window.__ORV_IPC__) return;
// eslint-disable-next-line no-unused-vars -- they hide the page's own from the library
var QWebChannel = (function (module, exports) {
__ORV_QWEBCHANNEL__
;return QWebChannel;
})(undefined, undefined);

var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
var next = 1;
var pending = Object.create(null);
var queue = [];
var bridge = null;

function isPlainObject(value) {
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(value) || ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return false;
  return true;
}

function send(call) {
  bridge.call(call.id, call.command, call.args, call.bytes);
}

function onReply(id, ok, text) {
  var entry = pending[id];
  if (!entry) return;
  delete pending[id];
  var value;
  try { value = JSON.parse(text); } catch (e) { value = text; }
  if (ok) entry.resolve(value); else entry.reject(value);
}

function connect(attempt) {
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) {
    // The transport appears shortly after the document is created.
    if (attempt < 1000) setTimeout(function () { connect(attempt + 1); }, 10);
    return;
  }
  new QWebChannel(transport, function (channel) {
    bridge = channel.objects.__orvHost;
    if (!bridge) return;
    bridge.reply.connect(onReply);
    var waiting = queue;
    queue = [];
    waiting.forEach(send);
  });
}

function invoke(command, args) {
  return new Promise(function (resolve, reject) {
    var call = { id: token + ':' + (next++), command: String(command), args: '', bytes: false };
    if (args === undefined) {
      call.args = '{}';
    } else if (isPlainObject(args)) {
      try { call.args = JSON.stringify(args); } catch (e) { reject(String(e)); return; }
    } else {
      call.bytes = true;
    }
    pending[call.id] = { resolve: resolve, reject: reject };
    if (bridge) send(call); else queue.push(call);
  });
}

Object.defineProperty(window, '__ORV_IPC__', {
  value: Object.freeze({ invoke: invoke }),
  writable: false, enumerable: false, configurable: false
});
connect(0);
})();
