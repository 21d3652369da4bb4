// The host's invoke function as every host has it. The build joins
// it with one host's channel piece (ipc.js for Qt's web channel,
// webview2_ipc.js for WebView2's web messages) inside one function, this
// file first (cmake/invoke_script.cmake):
//
//   window.__ORV_IPC__.invoke(command, args) -> Promise
//
// Each call gets an id no other page can guess (a random token and a
// counter). Arguments are a plain object (sent as JSON text) or nothing
// (sent as {}); anything else (an array, a typed array) goes as a bytes call
// that carries no argument text. Arguments JSON cannot hold reject the call
// at once. A reply settles the call with its id; a reply for an id this page
// did not send, or one settled already, is ignored.
//
// The channel piece defines send(call), which hands one call to the host
// (call: id, command, args, bytes), calls settle(id, ok, value) for each of
// the host's replies, and calls publish() once it can carry calls; it may
// return before that to leave the page without the function.

// A second run of the script (or of another host's) changes nothing.
if (window.__ORV_IPC__) return;

var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
var next = 1;
var pending = Object.create(null);

function isPlainObject(value) {
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(value) || ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return false;
  return true;
}

function settle(id, ok, value) {
  var entry = pending[id];
  if (!entry) return;
  delete pending[id];
  if (ok) entry.resolve(value); else entry.reject(value);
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
    send(call);
  });
}

function publish() {
  Object.defineProperty(window, '__ORV_IPC__', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, enumerable: false, configurable: false
  });
}
