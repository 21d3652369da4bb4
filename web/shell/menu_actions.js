// The menu's commands to the program: reload, exit, pair again, start with
// Windows and updates.

function runControl(cmd) {
  var host = admin.host;
  call(cmd, {}).then(function () {
    if (admin.host === host) closeAdmin();
  }, function (e) {
    problem(text(e));
    render();
  });
}

function toggleAutostart() {
  var enabled = admin.autostart === null ? true : !admin.autostart;
  call('orv_autostart', { enabled: enabled }).then(function (on) {
    if (typeof on === 'boolean') admin.autostart = on;
  }, function (e) {
    problem(text(e));
  }).then(render);
}

function checkUpdate() {
  admin.message = '';
  admin.screen = 'update';
  admin.update = { state: 'checking' };
  render();
  call('orv_update_check', {}).then(function (r) {
    r = r || {};
    // A till that the computer's own software updates offers no installer.
    admin.update = {
      state: r.updatedBy === 'system' ? 'system' : r.available ? 'ready' : 'current',
      current: r.current,
      available: r.available,
      notes: r.notes
    };
  }, function (e) {
    admin.update = { state: 'error', error: text(e) };
  }).then(render);
}

function installUpdate() {
  var u = admin.update || {};
  admin.update = { state: 'installing', current: u.current, available: u.available, notes: u.notes };
  render();
  call('orv_update_install', {}).then(null, function (e) {
    var v = admin.update || u;
    admin.update = { state: 'error', error: text(e), current: v.current, available: v.available, notes: v.notes };
    render();
  });
}
