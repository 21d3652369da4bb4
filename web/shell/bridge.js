// Page facts and window.orvBridge.
//
// The first file of the page shell script: the program runs the built script
// in every page of its window before the page's own scripts, after writing
// its configuration into CFG below. On the till site and on the local start
// page it publishes window.__orvShell and window.orvBridge and sends the
// staff sign-in pages to pairing; on every other origin it stops here, and
// the files after this one never run.
//
// Keep these files ASCII (non-ASCII text is written as \u escapes) and free of
// syntax newer than Chromium 102: the Linux host embeds Qt 6.4 WebEngine.
// tests/web/lint.test.mjs checks both.
//
// Offers the other files: Bridge.config (the program's configuration),
// Bridge.isSite, Bridge.call(cmd, args), Bridge.outcome(promise),
// Bridge.text(value), Bridge.errorText(error) and Bridge.api (the object
// published as window.orvBridge).

/* global Menu */

// The shell facts double as the marker that this script already ran here.
if ('__orvShell' in window) return;

// Null where the rest of the shell has nothing to do: another origin, or a
// sign-in page sent on to pairing.
var Bridge = (function () {

var CFG = __ORV_CONFIG__;

var pageOrigin = location.protocol + '//' + location.host;
var isLocal = pageOrigin === CFG.localOrigin;
var isSite = pageOrigin === CFG.origin;
if (!isLocal && !isSite) return null;

Object.defineProperty(window, '__orvShell', {
  value: Object.freeze({
    origin: CFG.origin,
    version: CFG.version,
    platform: CFG.platform,
    isLocal: isLocal,
    isSite: isSite
  }),
  writable: false,
  enumerable: false,
  configurable: false
});

// A till never shows the staff sign-in: a signed-out till goes to pairing.
if (isSite && /^\/(login|signup)\/?$/i.test(location.pathname)) {
  location.replace(CFG.origin + '/device');
  return null;
}

var NOT_READY = 'The app bridge is not ready';

// ---------------------------------------------------------------- commands

function call(cmd, args) {
  var ipc = window.__ORV_IPC__;
  if (!ipc || typeof ipc.invoke !== 'function') {
    return Promise.reject(new Error(NOT_READY));
  }
  try {
    return Promise.resolve(ipc.invoke(cmd, args === undefined ? {} : args));
  } catch (e) {
    return Promise.reject(e);
  }
}

function text(v) {
  try {
    return String(v);
  } catch (e) {
    return '';
  }
}

function errorText(e) {
  return e && e.message ? text(e.message) : text(e);
}

// Print-type calls always resolve, so a till page has one shape to handle.
function outcome(p) {
  return Promise.resolve(p).then(function (reply) {
    return reply ? reply : { ok: false, error: 'bridge', detail: 'No reply' };
  }, function (e) {
    return { ok: false, error: 'bridge', detail: errorText(e) };
  });
}

// Print data longer than any print can be gets the app's own too_large reply
// here, without the call, so that data past the size limit of a call's whole
// argument text still gets the print's answer and never costs its copies.
// Data that may fit goes to the app, which trims and checks it itself.
var MAX_PRINT_B64 = 349528; // the base64 length of the largest print, 256 KB
var TOO_LARGE_DETAIL = 'The print is larger than 256 KB';

function tooLargeToPrint(dataB64) {
  return typeof dataB64 === 'string' && dataB64.length > MAX_PRINT_B64 &&
    dataB64.trim().length > MAX_PRINT_B64;
}

var bridge = Object.freeze({
  version: 2,
  platform: CFG.platform,
  listPrinters: function () {
    return call('orv_list_printers', {});
  },
  print: function (target, dataB64) {
    if (tooLargeToPrint(dataB64)) {
      return Promise.resolve({ ok: false, error: 'too_large', detail: TOO_LARGE_DETAIL });
    }
    return outcome(call('orv_print', { target: target, dataB64: dataB64 }));
  },
  openDrawer: function (target, pin) {
    return outcome(call('orv_open_drawer', { target: target, pin: pin }));
  },
  status: function (target) {
    return outcome(call('orv_status', { target: target }));
  },
  info: function () {
    return call('orv_info', {});
  },
  receiptPrinter: function () {
    return call('orv_get_settings', {}).then(function (reply) {
      return reply && reply.receipt ? reply.receipt : null;
    });
  },
  openAdmin: function () {
    Menu.open();
  }
});

Object.defineProperty(window, 'orvBridge', {
  value: bridge,
  writable: false,
  enumerable: false,
  configurable: false
});

return Object.freeze({
  config: CFG,
  isSite: isSite,
  call: call,
  outcome: outcome,
  text: text,
  errorText: errorText,
  api: bridge
});
})();
if (!Bridge) return;
