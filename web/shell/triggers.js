// The two ways a user opens the menu: Ctrl+Shift+Alt+H, and a three-second
// press in the top left corner. (The page's own way is orvBridge.openAdmin.)

var CORNER = 40;
var HOLD_MS = 3000;
var MOVE_TOLERANCE = 20;

window.addEventListener('keydown', function (e) {
  if (!(e.ctrlKey && e.shiftKey && e.altKey)) return;
  if (e.code !== 'KeyH' && text(e.key).toLowerCase() !== 'h') return;
  e.preventDefault();
  e.stopImmediatePropagation();
  openAdmin();
}, true);

var press = null;

function cancelPress() {
  if (!press) return;
  clearTimeout(press.timer);
  press = null;
}

window.addEventListener('pointerdown', function (e) {
  cancelPress();
  if (e.clientX > CORNER || e.clientY > CORNER || admin.host) return;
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
