// The two ways a user opens the menu: Ctrl+Shift+Alt+H, and a three-second
// press in the top left corner. (The page's own way is orvBridge.openAdmin.)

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

window.addEventListener('keydown', function (e) {
  if (isChord(e)) {
    e.preventDefault();
    e.stopImmediatePropagation();
    keptDown[keyName(e)] = true;
    openAdmin();
    return;
  }
  if (!isOpen()) {
    delete keptDown[keyName(e)];
    return;
  }
  e.stopImmediatePropagation();
  keptDown[keyName(e)] = true;
  onKey(e);
}, true);

window.addEventListener('keyup', function (e) {
  var kept = keptDown[keyName(e)];
  delete keptDown[keyName(e)];
  if (kept || isOpen()) e.stopImmediatePropagation();
}, true);

window.addEventListener('keypress', function (e) {
  if (isOpen()) e.stopImmediatePropagation();
}, true);

var press = null;

function cancelPress() {
  if (!press) return;
  clearTimeout(press.timer);
  press = null;
}

window.addEventListener('pointerdown', function (e) {
  cancelPress();
  if (e.clientX > CORNER || e.clientY > CORNER || isOpen()) return;
  var p = { x: e.clientX, y: e.clientY, timer: null };
  p.timer = setTimeout(function () {
    if (press === p) press = null;
    openAdmin();
  }, HOLD_MS);
  press = p;
}, true);

window.addEventListener('pointermove', function (e) {
  if (!press) return;
  var dx = e.clientX - press.x;
  var dy = e.clientY - press.y;
  if (Math.sqrt(dx * dx + dy * dy) > MOVE_TOLERANCE) cancelPress();
}, true);

window.addEventListener('pointerup', cancelPress, true);
window.addEventListener('pointercancel', cancelPress, true);
