// Drawing the menu's screens as HTML; every text from outside goes through
// esc().

// ----------------------------------------------------------------- helpers

var ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function esc(v) {
  return text(v == null ? '' : v).replace(/[&<>"']/g, function (c) {
    return ESCAPES[c];
  });
}

function head(title, subHtml) {
  return '<div class="head"><div><h1>' + esc(title) + '</h1>' +
    (subHtml ? '<p class="sub">' + subHtml + '</p>' : '') + '</div>' +
    '<button type="button" class="x" data-act="close" aria-label="Close">\u00d7</button></div>';
}

function note() {
  if (!admin.message) return '';
  return '<p class="note' + (admin.messageOk ? ' ok' : '') + '" role="status">' + esc(admin.message) + '</p>';
}

function button(label, act, cls, extra) {
  return '<button type="button" class="btn' + (cls ? ' ' + cls : '') + '" data-act="' + act + '"' +
    (extra || '') + '>' + esc(label) + '</button>';
}

function pinScreen() {
  var off = admin.checking || frozen();
  var dots = '';
  for (var i = 0; i < 4; i++) dots += '<span class="dot' + (i < admin.pin.length ? ' on' : '') + '"></span>';
  var keys = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'del', '0', 'ok'];
  var pad = '';
  for (var k = 0; k < keys.length; k++) {
    var key = keys[k];
    var dis = off || (key === 'ok' && admin.pin.length !== 2 && admin.pin.length !== 4);
    var label = key === 'del' ? '\u232b' : key === 'ok' ? 'OK' : key;
    pad += '<button type="button" class="key' + (key === 'del' || key === 'ok' ? ' fn' : '') + '"' +
      ' data-act="key" data-arg="' + key + '"' +
      (key === 'del' ? ' aria-label="Delete"' : '') + (dis ? ' disabled' : '') + '>' + label + '</button>';
  }
  return head('Till settings', 'A manager PIN is needed') +
    '<div class="pinbox" tabindex="-1" autofocus>' +
    '<div class="dots" aria-label="' + admin.pin.length + ' of 4 digits">' + dots + '</div>' +
    note() + '<div class="pad">' + pad + '</div></div>';
}

function menuScreen() {
  var info = admin.info || {};
  var parts = [];
  if (info.deviceName) parts.push(esc(info.deviceName));
  if (info.appVersion) parts.push('App ' + esc(info.appVersion));
  parts.push(admin.hook
    ? 'Unlocked by ' + esc(admin.who || 'a manager')
    : 'This screen is not a paired till, so no PIN is needed');
  var state = admin.autostart === true ? 'On' : admin.autostart === false ? 'Off' : '\u2026';
  var cards = [
    ['Printers', 'Receipt printer and cash drawer for this till', 'printers', '', ''],
    ['Reload the till', 'Starts the till screen again. Bills are kept.', 'reload', '', ''],
    ['Check for updates', SYSTEM.updatesDesc, 'update', '', ''],
    [SYSTEM.autostart, 'Opens the till when the PC starts', 'autostart', '', state],
    ['Pair again', 'Connect this till with a new pairing code', 'confirm', 'repair', ''],
    [SYSTEM.exit, 'Closes the till app', 'confirm', 'exit', '']
  ];
  var html = '';
  for (var i = 0; i < cards.length; i++) {
    var c = cards[i];
    html += '<button type="button" class="card' + (c[3] === 'exit' ? ' warn' : '') + '" data-act="' + c[2] + '"' +
      (c[3] ? ' data-arg="' + c[3] + '"' : '') + (i === 0 ? ' autofocus' : '') + '>' +
      '<span class="card-text"><span class="card-title">' + esc(c[0]) + '</span>' +
      '<span class="card-desc">' + esc(c[1]) + '</span></span>' +
      (c[4] ? '<span class="state">' + esc(c[4]) + '</span>' : '') + '</button>';
  }
  return head('Till settings', parts.join(' \u00b7 ')) + '<div class="cards">' + html + '</div>' + note();
}

function confirmScreen() {
  if (admin.confirm === 'exit') {
    return head(SYSTEM.exitQuestion) +
      '<p class="lead">The till closes until the app is opened again, or the PC restarts.</p>' +
      '<div class="btns end">' + button('Cancel', 'back', '', ' autofocus') +
      button(SYSTEM.exit, 'do-exit', 'primary danger') + '</div>' + note();
  }
  return head('Pair this till again?') +
    '<p class="lead">The next screen asks for a new pairing code from Settings \u2192 Devices. ' +
    'Until a code is entered, this till keeps its current pairing, and reloading brings it back.</p>' +
    '<div class="btns end">' + button('Cancel', 'back', '', ' autofocus') +
    button('Pair again', 'do-repair', 'primary') + '</div>' + note();
}

function updateScreen() {
  var u = admin.update || { state: 'checking' };
  var body;
  if (u.state === 'current') {
    body = '<p class="lead">This till is up to date (version ' + esc(u.current) + ').</p>';
  } else if (u.state === 'system') {
    body = '<p class="lead">This till is updated through the computer\'s own software updates.</p>' +
      '<p class="muted">This till has version ' + esc(u.current) + '.</p>';
  } else if (u.state === 'ready') {
    body = '<p class="lead">Version ' + esc(u.available) + ' is ready (this till has ' + esc(u.current) + ').</p>' +
      (u.notes ? '<p class="muted notes">' + esc(u.notes) + '</p>' : '') +
      '<p class="muted">Installing closes the till for about a minute, then it opens again by itself. ' +
      'Bills are kept.</p>' +
      '<div class="btns end">' + button('Install now', 'install', 'primary') + '</div>';
  } else if (u.state === 'installing') {
    body = '<p class="lead">Installing. The till will restart by itself\u2026</p>';
  } else if (u.state === 'error') {
    body = '<p class="lead">Couldn\'t check for updates.</p><p class="muted">' + esc(u.error) + '</p>';
  } else {
    body = '<p class="lead">Checking for updates\u2026</p>';
  }
  return head('Updates') + body + '<div class="btns">' + button('Back', 'back') + '</div>';
}

function printerRow(value, name, detail, extra) {
  var sel = admin.choice === value;
  var printing = admin.busy === 'test:' + value;
  return '<div class="row' + (sel ? ' sel' : '') + '" data-row="' + esc(value) + '">' +
    '<label class="pick"><input type="radio" name="printer" value="' + esc(value) + '"' + (sel ? ' checked' : '') + '>' +
    '<span class="pick-text"><span class="name">' + esc(name) + '</span>' +
    (detail ? '<span class="detail">' + esc(detail) + '</span>' : '') + '</span></label>' +
    (extra || '') +
    '<button type="button" class="btn small" data-act="test" data-arg="' + esc(value) + '"' +
    (admin.busy ? ' disabled' : '') + '>' + (printing ? 'Printing\u2026' : 'Test') + '</button></div>';
}

function radio(group, value, current, label, small) {
  var sel = value === current;
  return '<label class="chip' + (sel ? ' sel' : '') + '"><input type="radio" name="' + group + '" value="' +
    esc(value) + '"' + (sel ? ' checked' : '') + '>' + esc(label) +
    (small ? '<small>' + esc(small) + '</small>' : '') + '</label>';
}

function listed(name) {
  for (var i = 0; i < admin.printers.length; i++) {
    if (admin.printers[i] && text(admin.printers[i].name) === name) return true;
  }
  return false;
}

function printersScreen() {
  var saved = admin.saved;
  var sub = saved
    ? 'Receipts print to <b>' + esc(saved.label || (saved.target ? labelFor(saved.target) : '')) + '</b>'
    : 'No receipt printer chosen on this till yet';
  var html = head('Printers', sub) + '<h2>Receipt printer</h2>';
  if (admin.printers === null) {
    html += '<p class="muted">Looking for printers\u2026</p>';
  } else {
    html += '<div class="rows">';
    for (var i = 0; i < admin.printers.length; i++) {
      var p = admin.printers[i] || {};
      var bits = [];
      if (p.port) bits.push(text(p.port));
      if (p['default']) bits.push(SYSTEM.defaultPrinter);
      if (p.shared) bits.push('on another PC');
      html += printerRow('win:' + text(p.name), text(p.name), bits.join(' \u00b7 '));
    }
    if (!admin.printers.length) {
      html += '<p class="muted">' + esc(admin.printersError || SYSTEM.noPrinters) + '</p>';
    }
    // A chosen printer the list does not hold (the list failed, or the
    // printer was removed from Windows) still gets its row, so the choice
    // stays visible and can be tested.
    var chosen = admin.choice && admin.choice.indexOf('win:') === 0 ? admin.choice.slice(4) : null;
    if (chosen !== null && !listed(chosen)) html += printerRow(admin.choice, chosen, '');
    html += printerRow('network', 'Network printer', 'By IP address, port 9100',
      '<div class="fields">' +
      '<label class="field">Printer IP address<input id="net-host" type="text" inputmode="decimal"' +
      ' autocomplete="off" spellcheck="false" placeholder="192.168.1.100" value="' + esc(admin.net.host) + '"></label>' +
      '<label class="field">Port<input id="net-port" type="text" inputmode="numeric" autocomplete="off"' +
      ' value="' + esc(admin.net.port) + '"></label></div>');
    html += '</div><button type="button" class="link" data-act="refresh-printers">Look again</button>';
  }
  html += '<h2>Paper</h2><div class="chips">';
  for (var w = 0; w < WIDTHS.length; w++) {
    html += radio('width', String(WIDTHS[w].w), String(admin.width), WIDTHS[w].label, WIDTHS[w].w + ' characters');
  }
  html += '</div><h2>Cash drawer</h2><div class="chips">';
  for (var d = 0; d < DRAWERS.length; d++) {
    html += radio('drawer', DRAWERS[d].value, admin.drawer, DRAWERS[d].label);
  }
  var target = targetFor();
  html += '</div><div class="btns">' +
    button('Open the drawer', 'test-drawer', '', !target || admin.busy || admin.drawer === 'none' ? ' disabled' : '') +
    '</div>' + note() +
    '<div class="btns spread">' + button('Back', 'back') + '<div class="group">' +
    (saved ? button('Remove', 'forget') : '') +
    button('Save', 'save', 'primary', !target || admin.busy ? ' disabled' : '') + '</div></div>';
  return html;
}

function screenHtml() {
  switch (admin.screen) {
    case 'loading': return '<p class="muted">Opening till settings\u2026</p>';
    case 'pin': return pinScreen();
    case 'menu': return menuScreen();
    case 'confirm': return confirmScreen();
    case 'update': return updateScreen();
    case 'printers': return printersScreen();
    default: return '';
  }
}

// Redraws the panel in full. Focus moves only when the screen changes, so
// typing in a field is never interrupted. A redraw of the same screen that
// replaced the focused control leaves the focus on the panel: keys keep
// coming to the menu, and a key still arriving for the old control (a
// Space that toggled "Start with Windows") cannot act on its new copy.
function render() {
  if (!admin.host) return;
  var panel = admin.panel;
  panel.innerHTML = screenHtml();
  var key = admin.screen + ':' + (admin.screen === 'confirm' && admin.confirm ? admin.confirm : '');
  if (key !== admin.shown) {
    admin.shown = key;
    var first = panel.querySelector('[autofocus]');
    (first || panel).focus({ preventScroll: true });
  } else if (!admin.root.activeElement) {
    panel.focus({ preventScroll: true });
  }
}
