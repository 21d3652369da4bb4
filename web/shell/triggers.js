// The two ways a user opens the menu: Ctrl+Shift+Alt+H, and a three-second
// press in the top left corner. (The page's own way is orvBridge.openAdmin.)
//
// Offers: Triggers.listen(), which puts the window's listeners in place; the
// script's last step, below.

/* global Bridge, Menu, MenuEvents */

var Triggers = (function () {

var text = Bridge.text;
var isOpen = Menu.isOpen;

var CORNER = 40;
var HOLD_MS = 3000;
var MOVE_TOLERANCE = 20;

// The keys' first listener in the document (this script runs before the
// page's own), in the capture phase on window: the opening chord never
// reaches the page, and while the menu is open no key does. The menu's own
// key handling runs from here; what a key does natively in the menu (typing
// in a field, pressing a button, arrows in a radio group) still happens.
function isChord(e) {
  return e.ctrlKey && e.shiftKey && e.altKey && (e.code === 'KeyH' || text(e.key).toLowerCase() === 'h');
}

// Keys whose keydown the page did not see: their keyup is kept from it
// too, also when that keydown closed the menu (Escape).
var keptDown = {};

function keyName(e) {
  return text(e.code || e.key);
}

function onKeyDown(e) {
  if (isChord(e)) {
    e.preventDefault();
    e.stopImmediatePropagation();
    keptDown[keyName(e)] = true;
    Menu.open();
    return;
  }
  if (!isOpen()) {
    delete keptDown[keyName(e)];
    return;
  }
  e.stopImmediatePropagation();
  keptDown[keyName(e)] = true;
  MenuEvents.onKey(e);
}

function onKeyUp(e) {
  var kept = keptDown[keyName(e)];
  delete keptDown[keyName(e)];
  if (kept || isOpen()) e.stopImmediatePropagation();
}

function onKeyPress(e) {
  if (isOpen()) e.stopImmediatePropagation();
}

var press = null;

function cancelPress() {
  if (!press) return;
  clearTimeout(press.timer);
  press = null;
}

function onPointerDown(e) {
  cancelPress();
  if (e.clientX > CORNER || e.clientY > CORNER || isOpen()) return;
  var p = { x: e.clientX, y: e.clientY, timer: null };
  p.timer = setTimeout(function () {
    if (press === p) press = null;
    Menu.open();
  }, HOLD_MS);
  press = p;
}

function onPointerMove(e) {
  if (!press) return;
  var dx = e.clientX - press.x;
  var dy = e.clientY - press.y;
  if (Math.sqrt(dx * dx + dy * dy) > MOVE_TOLERANCE) cancelPress();
}

function listen() {
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('keypress', onKeyPress, true);
  window.addEventListener('pointerdown', onPointerDown, true);
  window.addEventListener('pointermove', onPointerMove, true);
  window.addEventListener('pointerup', cancelPress, true);
  window.addEventListener('pointercancel', cancelPress, true);
}

return Object.freeze({
  listen: listen
});
})();

Triggers.listen();
