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

// A PIN check the page never answers must not hold the pad: after this
// long it counts as a check that could not be made.
var PIN_CHECK_MS = 10000;
var CANNOT_CHECK = { ok: false, reason: 'network' };

// The check under way: its number, and its time limit. Only the answer of
// the check with the current number counts; closing the menu or running
// out of time ends a check, and a late answer to it is ignored.
var pinCheck = { number: 0, timer: null };

function endPinCheck() {
  pinCheck.number += 1;
  clearTimeout(pinCheck.timer);
  pinCheck.timer = null;
  admin.checking = false;
}

function verify() {
  var pin = admin.pin;
  if (admin.checking || (pin.length !== 2 && pin.length !== 4) || frozen()) return;
  var hook = admin.hook;
  if (!hook) return;
  endPinCheck();
  var number = pinCheck.number;
  admin.checking = true;
  good('Checking\u2026');
  render();
  var answered = new Promise(function (resolve) {
    resolve(hook.verifyManagerPin(pin));
  }).then(null, function () {
    return CANNOT_CHECK;
  });
  var timedOut = new Promise(function (resolve) {
    pinCheck.timer = setTimeout(function () {
      resolve(CANNOT_CHECK);
    }, PIN_CHECK_MS);
  });
  Promise.race([answered, timedOut]).then(function (answer) {
    if (number !== pinCheck.number) return;
    endPinCheck();
    admin.pin = '';
    if (answer && answer.ok === true) {
      admin.who = answer.name ? text(answer.name) : 'a manager';
      admin.screen = 'menu';
      admin.message = '';
      admin.messageOk = false;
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
