// Updates: the menu's update screen, the check for a new version and its
// install.
//
// Offers: Updates.check() and Updates.install() (the screen's actions),
// Updates.screen() (draws it) and Updates.closed() (the menu closed: the
// answer shown is forgotten).

/* global Bridge, Menu, Drawing */

var Updates = (function () {

var call = Bridge.call;
var text = Bridge.text;
var menu = Menu.state;
var render = Drawing.render;
var node = Drawing.node;
var head = Drawing.head;
var button = Drawing.button;
var screen = Drawing.screen;

// The last check or install as shown: its state ('checking', 'current',
// 'ready', 'installing' or 'error') and the versions, notes or error.
var update = null;

function closed() {
  update = null;
}

function checkUpdate() {
  menu.message = '';
  menu.screen = 'update';
  update = { state: 'checking' };
  render();
  call('orv_update_check', {}).then(function (r) {
    r = r || {};
    update = {
      // A till that the computer's own software updates offers no installer.
      state: r.updatedBy === 'system' ? 'system' : r.available ? 'ready' : 'current',
      current: r.current,
      available: r.available,
      notes: r.notes
    };
  }, function (e) {
    update = { state: 'error', error: text(e) };
  }).then(render);
}

function installUpdate() {
  var u = update || {};
  update = { state: 'installing', current: u.current, available: u.available, notes: u.notes };
  render();
  call('orv_update_install', {}).then(null, function (e) {
    var v = update || u;
    update = { state: 'error', error: text(e), current: v.current, available: v.available, notes: v.notes };
    render();
  });
}

function updateScreen() {
  var u = update || { state: 'checking' };
  var body;
  var install = null;
  if (u.state === 'current') {
    body = node('p', { 'class': 'lead' }, 'This till is up to date (version ' + text(u.current) + ').');
  } else if (u.state === 'system') {
    body = [
      node('p', { 'class': 'lead' }, 'This till is updated through the computer\'s own software updates.'),
      node('p', { 'class': 'muted' }, 'This till has version ' + text(u.current) + '.')
    ];
  } else if (u.state === 'ready') {
    body = [
      node('p', { 'class': 'lead' }, 'Version ' + text(u.available) + ' is ready (this till has ' + text(u.current) + ').'),
      u.notes ? node('p', { 'class': 'muted notes' }, text(u.notes)) : null,
      node('p', { 'class': 'muted' }, 'Installing closes the till for about a minute, then it opens again by itself. ' +
        'Bills are kept.')
    ];
    install = node('div', { 'class': 'btns end' }, button('Install now', 'install', 'primary'));
  } else if (u.state === 'installing') {
    body = node('p', { 'class': 'lead' }, 'Installing. The till will restart by itself\u2026');
  } else if (u.state === 'error') {
    body = [node('p', { 'class': 'lead' }, 'Couldn\'t check for updates.'), node('p', { 'class': 'muted' }, text(u.error))];
  } else {
    body = node('p', { 'class': 'lead' }, 'Checking for updates\u2026');
  }
  return screen(head('Updates'), body, [install, node('div', { 'class': 'btns' }, button('Back', 'back'))]);
}

return Object.freeze({
  check: checkUpdate,
  install: installUpdate,
  screen: updateScreen,
  closed: closed
});
})();
