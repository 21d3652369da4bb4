// The manager PIN screen: the paired till page's PIN check, the keypad and
// the freeze after too many wrong PINs.
//
// Offers: Pin.state (the page's PIN check, the digits entered, the check
// under way, the freeze and who unlocked the menu), Pin.findHook(),
// Pin.use(hook) (a newly opened menu's PIN check), Pin.pressKey(key),
// Pin.frozen() and Pin.closed() (the menu closed: the entry and any check
// under way end).

/* global Bridge, Menu, Drawing */

var Pin = (function () {

var text = Bridge.text;
var menu = Menu.state;
var good = Menu.good;
var problem = Menu.problem;

var pin = {
  // The paired till page's PIN check, or null where no PIN is needed.
  hook: null,
  entered: '',
  misses: 0,
  frozenUntil: 0,
  checking: false,
  // The manager the page's check named.
  who: null
};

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
  if (!Bridge.isSite || /^\/device/.test(location.pathname)) return Promise.resolve(null);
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

function frozen() {
  return Date.now() < pin.frozenUntil;
}

function use(hook) {
  pin.hook = hook;
  pin.entered = '';
  pin.who = null;
}

function pressKey(k) {
  if (pin.checking || frozen()) return;
  if (k === 'ok') {
    verify();
    return;
  }
  if (k === 'del') {
    pin.entered = pin.entered.slice(0, -1);
  } else if (/^[0-9]$/.test(k)) {
    if (pin.entered.length < 4) pin.entered += k;
  } else {
    return;
  }
  menu.message = '';
  Drawing.render();
  if (pin.entered.length === 4) verify();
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
  pin.checking = false;
}

function closed() {
  endPinCheck();
  pin.entered = '';
  pin.who = null;
}

function verify() {
  var entered = pin.entered;
  if (pin.checking || (entered.length !== 2 && entered.length !== 4) || frozen()) return;
  var hook = pin.hook;
  if (!hook) return;
  endPinCheck();
  var number = pinCheck.number;
  pin.checking = true;
  good('Checking\u2026');
  Drawing.render();
  var answered = new Promise(function (resolve) {
    resolve(hook.verifyManagerPin(entered));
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
    pin.entered = '';
    if (answer && answer.ok === true) {
      pin.who = answer.name ? text(answer.name) : 'a manager';
      menu.screen = 'menu';
      menu.message = '';
      menu.messageOk = false;
    } else if (answer && answer.reason === 'network') {
      problem("Couldn't check the PIN. Check the internet connection and try again.");
    } else {
      pin.misses += 1;
      problem(answer && answer.reason === 'not_manager'
        ? 'Only a manager can open till settings.'
        : 'That PIN is not right.');
      if (pin.misses >= MAX_MISSES) {
        pin.misses = 0;
        pin.frozenUntil = Date.now() + FREEZE_MS;
        problem('Too many tries. Wait 30 seconds.');
        setTimeout(Drawing.render, FREEZE_MS + 50);
      }
    }
    Drawing.render();
  });
}

return Object.freeze({
  state: pin,
  findHook: findHook,
  use: use,
  pressKey: pressKey,
  frozen: frozen,
  closed: closed
});
})();
