// The menu's commands to the program: reload, exit, pair again and start
// with Windows. (Updates have their own file, updates.js.)
//
// Offers: MenuActions.runControl(cmd), which closes the menu once the
// program took the command, and MenuActions.toggleAutostart().

/* global Bridge, Menu, Drawing */

var MenuActions = (function () {

var call = Bridge.call;
var text = Bridge.text;
var menu = Menu.state;
var problem = Menu.problem;

function runControl(cmd) {
  var host = menu.host;
  call(cmd, {}).then(function () {
    if (menu.host === host) Menu.close();
  }, function (e) {
    problem(text(e));
    Drawing.render();
  });
}

function toggleAutostart() {
  var enabled = menu.autostart === null ? true : !menu.autostart;
  call('orv_autostart', { enabled: enabled }).then(function (on) {
    if (typeof on === 'boolean') menu.autostart = on;
  }, function (e) {
    problem(text(e));
  }).then(Drawing.render);
}

return Object.freeze({
  runControl: runControl,
  toggleAutostart: toggleAutostart
});
})();
