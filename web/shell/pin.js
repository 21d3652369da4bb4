// The manager PIN screen: the paired till page's PIN check, the keypad and
// the freeze after too many wrong PINs.

var HOOK_POLLS = 20;
var HOOK_POLL_MS = 200;

var MAX_MISSES = 5;
var FREEZE_MS = 30000;

// --------------------------------------------------------------- page hook

function pageHook() {
  try {
    return window.__orvAdmin;
  } catch (e) {
    return null;
  }
}

// The paired till page registers its PIN check once it has loaded; pages
// under /device (pairing) have nothing to protect.
function findHook() {
  if (!isSite || /^\/device/.test(location.pathname)) return Promise.resolve(null);
  return new Promise(function (resolve) {
    var waits = 0;
    (function poll() {
      if (!pageHook() && waits < HOOK_POLLS) {
        waits += 1;
        setTimeout(poll, HOOK_POLL_MS);
        return;
      }
      var hook = pageHook();
      resolve(hook && typeof hook.verifyManagerPin === 'function' ? hook : null);
    })();
  });
}

// --------------------------------------------------------------- PIN entry

function pressKey(k) {
  if (admin.checking || frozen()) return;
  if (k === 'ok') {
    verify();
    return;
  }
  if (k === 'del') {
    admin.pin = admin.pin.slice(0, -1);
  } else if (/^[0-9]$/.test(k)) {
    if (admin.pin.length < 4) admin.pin += k;
  } else {
    return;
  }
  admin.message = '';
  render();
  if (admin.pin.length === 4) verify();
}

function verify() {
  var pin = admin.pin;
  if (admin.checking || (pin.length !== 2 && pin.length !== 4) || frozen()) return;
  var hook = admin.hook;
  if (!hook) return;
  var opening = openings;
  admin.checking = true;
  good('Checking\u2026');
  render();
  new Promise(function (resolve) {
    resolve(hook.verifyManagerPin(pin));
  }).then(null, function () {
    return { ok: false, reason: 'network' };
  }).then(function (answer) {
    admin.checking = false;
    admin.pin = '';
    var open = admin.host && opening === openings;
    if (answer && answer.ok === true) {
      if (open) {
        admin.who = answer.name ? text(answer.name) : 'a manager';
        admin.screen = 'menu';
        admin.message = '';
        admin.messageOk = false;
      }
    } else if (answer && answer.reason === 'network') {
      problem("Couldn't check the PIN. Check the internet connection and try again.");
    } else {
      admin.misses += 1;
      problem(answer && answer.reason === 'not_manager'
        ? 'Only a manager can open till settings.'
        : 'That PIN is not right.');
      if (admin.misses >= MAX_MISSES) {
        admin.misses = 0;
        admin.frozenUntil = Date.now() + FREEZE_MS;
        problem('Too many tries. Wait 30 seconds.');
        setTimeout(render, FREEZE_MS + 50);
      }
    }
    render();
  });
}
