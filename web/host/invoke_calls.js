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
// at once, and so does argument text over the host's limit (UTF-8 bytes of
// its JSON), with the text the host would refuse it with: such a call is
// never copied into the channel and the host. A reply settles the call with
// its id; a reply for an id this page did not send, or one settled already,
// is ignored.
//
// The channel piece defines send(call), which hands one call to the host
// (call: id, command, args, bytes), calls settle(id, ok, value) for each of
// the host's replies, and calls publish() once it can carry calls; it may
// return before that to leave the page without the function.

// A second run of the script (or of another host's) changes nothing.
if (window.__ORV_IPC__) return;

// The host puts its limit here when it loads the script; without one, the
// host's own check is the only one.
var callLimit = Number('__ORV_CALL_LIMIT__');

var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
var next = 1;
var pending = Object.create(null);

function isPlainObject(value) {
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(value) || ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return false;
  return true;
}

// Whether the UTF-8 form of a JSON text is over `limit` bytes. Each UTF-16
// unit is one to three bytes, so only a text that could go either way is
// counted; a lone surrogate counts as the three bytes of its replacement.
function utf8SizeOver(text, limit) {
  if (text.length > limit) return true;
  if (text.length <= limit / 3) return false;
  var bytes = 0;
  for (var i = 0; i < text.length; i++) {
    var unit = text.charCodeAt(i);
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.length &&
      text.charCodeAt(i + 1) >= 0xDC00 && text.charCodeAt(i + 1) <= 0xDFFF) {
      bytes += 4;
      i++;
    } else {
      bytes += 3;
    }
    if (bytes > limit) return true;
  }
  return false;
}

// A first look that needs no JSON text: the plain object's own texts alone
// are over the limit (each is at least as long in JSON). An object with its
// own toJSON may turn into anything, so it is left to the full check.
function textsOverLimit(args) {
  if (typeof args.toJSON === 'function') return false;
  var units = 0;
  var keys = Object.keys(args);
  for (var i = 0; i < keys.length; i++) {
    var value = args[keys[i]];
    units += keys[i].length;
    if (typeof value === 'string') units += value.length;
    if (units > callLimit) return true;
  }
  return false;
}

function oversizedText(command) {
  return 'invalid args for command `' + command + '`: the argument text is over the limit of ' +
    callLimit + ' bytes';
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
      var limited = callLimit >= 0;
      try {
        if (limited && textsOverLimit(args)) { reject(oversizedText(call.command)); return; }
        call.args = JSON.stringify(args);
      } catch (e) { reject(String(e)); return; }
      if (limited && utf8SizeOver(call.args, callLimit)) { reject(oversizedText(call.command)); return; }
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
