// The printers screen: the installed printers and the network printer, the
// paper width and cash drawer choices, test prints and the saved receipt
// printer.
//
// Offers: Printers.state (the installed printers, the choices on screen, the
// saved receipt printer and the test under way), Printers.widths,
// Printers.drawers, Printers.targetFor(value), Printers.labelFor(target),
// Printers.load(), Printers.runTest(kind, value), Printers.save(),
// Printers.forget(), Printers.onChange and Printers.onInput (the screen's
// radios and fields), and Printers.closed() (the menu closed).

/* global Bridge, Menu, Drawing */

var Printers = (function () {

var bridge = Bridge.api;
var call = Bridge.call;
var outcome = Bridge.outcome;
var text = Bridge.text;
var errorText = Bridge.errorText;
var menu = Menu.state;
var good = Menu.good;
var problem = Menu.problem;

var printers = {
  // The installed printers as listed (null while listing), and why the
  // list could not be read.
  installed: null,
  installedError: '',
  // The row chosen: 'win:' and a printer's name, or 'network'.
  choice: null,
  net: { host: '', port: '9100' },
  width: 48,
  drawer: 'pin2',
  saved: null,
  // The test under way ('test:' or 'test-drawer:' and its row), or ''.
  busy: ''
};

var WIDTHS = [
  { w: 48, label: '80 mm' },
  { w: 42, label: '80 mm, small font' },
  { w: 32, label: '58 mm' }
];

var DRAWERS = [
  { value: 'none', label: 'No drawer' },
  { value: 'pin2', label: 'Pin 2 (most drawers)' },
  { value: 'pin5', label: 'Pin 5' }
];

var ERRORS = {
  not_found: "That printer isn't installed on this PC",
  offline: "The printer isn't answering",
  timeout: "The printer didn't answer in time",
  not_allowed: 'Use a local IP address (192.168.x.x, 10.x.x.x or 172.16-31.x.x) and port 9100-9109',
  too_large: 'That print is too large',
  bad_data: 'The print data was not valid',
  driver: "This printer's driver doesn't accept receipt data",
  spooler: Menu.system.spooler,
  unsupported: 'Installed printers only work on Windows',
  bridge: "The app couldn't send it",
  io: "Couldn't reach the printer"
};

function announceChange() {
  var ev;
  try {
    ev = new CustomEvent('orv-printers-changed');
  } catch (e) {
    return;
  }
  window.dispatchEvent(ev);
}

function targetFor(value) {
  var v = value === undefined ? printers.choice : value;
  if (!v) return null;
  if (v === 'network') {
    var port = parseInt(printers.net.port, 10);
    return { kind: 'network', host: printers.net.host.trim(), port: isNaN(port) ? 9100 : port };
  }
  if (v.indexOf('win:') === 0) return { kind: 'windows', name: v.slice(4) };
  return null;
}

function labelFor(t) {
  return t.kind === 'network' ? 'Network printer ' + t.host : t.name;
}

function stamp() {
  try {
    return new Date().toLocaleString('en-GB', { dateStyle: 'short', timeStyle: 'short' });
  } catch (e) {
    return new Date().toISOString();
  }
}

function describe(r) {
  var code = r && r.error;
  var base = typeof code === 'string' && Object.prototype.hasOwnProperty.call(ERRORS, code)
    ? ERRORS[code] : 'It did not print';
  var detail = r && r.detail ? text(r.detail) : '';
  return detail && detail !== base ? base + '. ' + detail : base;
}

// A promise of { ok, value } or { ok: false, error } that never rejects.
function settled(p) {
  return Promise.resolve(p).then(function (value) {
    return { ok: true, value: value };
  }, function (error) {
    return { ok: false, error: error };
  });
}

function useSaved(saved) {
  printers.saved = saved || null;
  var t = printers.saved && printers.saved.target;
  if (!t) return;
  if (t.kind === 'network') {
    printers.choice = 'network';
    printers.net = { host: text(t.host == null ? '' : t.host), port: text(t.port == null ? '' : t.port) };
  } else {
    printers.choice = 'win:' + text(t.name);
  }
  if (typeof printers.saved.width === 'number') printers.width = printers.saved.width;
  if (typeof printers.saved.drawer === 'string') printers.drawer = printers.saved.drawer;
}

// Without a saved printer: the Windows default, else the first installed
// printer, else the network row.
function firstChoice(list) {
  var pick = null;
  for (var i = 0; i < list.length && !pick; i++) {
    if (list[i] && list[i]['default']) pick = list[i];
  }
  if (!pick && list.length) pick = list[0];
  return pick ? 'win:' + text(pick.name) : 'network';
}

// The saved printer and the installed list are read side by side and do
// not wait for each other: listing can fail (Linux has no spooler, a
// Windows spooler may be stopped) or take long, and the saved printer must
// show all the same. A failed list only puts its text where the installed
// printers would be.
function loadPrinters() {
  printers.installed = null;
  printers.installedError = '';
  Drawing.render();
  var listed = settled(bridge.listPrinters());
  var saved = settled(bridge.receiptPrinter()).then(function (r) {
    if (r.ok) {
      useSaved(r.value);
      Drawing.render();
    }
    return r;
  });
  Promise.all([listed, saved]).then(function (both) {
    var list = both[0];
    var read = both[1];
    if (!read.ok) {
      printers.installed = [];
      printers.installedError = errorText(read.error);
    } else {
      printers.installed = list.ok && Array.isArray(list.value) ? list.value : [];
      printers.installedError = list.ok ? '' : errorText(list.error);
      if (!printers.saved || !printers.saved.target) printers.choice = firstChoice(printers.installed);
    }
    Drawing.render();
  });
}

function runTest(kind, value) {
  var t = targetFor(value);
  if (!t || printers.busy) return;
  if (kind === 'test-drawer' && printers.drawer === 'none') return;
  printers.busy = kind + ':' + value;
  good(kind === 'test' ? 'Printing a test page\u2026' : 'Opening the drawer\u2026');
  Drawing.render();
  var p = kind === 'test'
    ? outcome(call('orv_test_print', { target: t, width: printers.width, stamp: stamp() }))
    : bridge.openDrawer(t, printers.drawer === 'pin5' ? 1 : 0);
  p.then(function (r) {
    printers.busy = '';
    if (r && r.ok === true) {
      good(kind === 'test' ? 'Test page sent. Check the ruler fits on one line.' : 'Drawer signal sent.');
    } else {
      problem(describe(r));
    }
    Drawing.render();
  });
}

function save() {
  var t = targetFor();
  if (!t) return;
  var receipt = { target: t, label: labelFor(t), width: printers.width, drawer: printers.drawer };
  call('orv_save_receipt_printer', { receipt: receipt }).then(function (r) {
    printers.saved = r && r.receipt ? r.receipt : null;
    good('Saved. Receipts from this till now print to ' + labelFor(t) + '.');
    announceChange();
  }, function (e) {
    problem(text(e));
  }).then(Drawing.render);
}

function forget() {
  call('orv_save_receipt_printer', { receipt: null }).then(function () {
    printers.saved = null;
    good('This till no longer has its own receipt printer.');
    announceChange();
  }, function (e) {
    problem(text(e));
  }).then(Drawing.render);
}

function closed() {
  printers.busy = '';
}

// Text fields report a change when they lose focus, often on the way to a
// button; redrawing then would swallow the button's click. Radios only.
function onChange(e) {
  var t = e.target;
  if (!t || t.type !== 'radio') return;
  if (t.name === 'printer') printers.choice = t.value;
  else if (t.name === 'width') printers.width = parseInt(t.value, 10);
  else if (t.name === 'drawer') printers.drawer = t.value;
  else return;
  menu.message = '';
  Drawing.render();
}

// Typing selects the network row in place: a redraw would move the caret.
function onInput(e) {
  var t = e.target;
  if (!t || (t.id !== 'net-host' && t.id !== 'net-port')) return;
  if (t.id === 'net-host') printers.net.host = t.value;
  else printers.net.port = t.value;
  if (printers.choice === 'network' || !menu.panel) return;
  printers.choice = 'network';
  var rows = menu.panel.querySelectorAll('.row');
  for (var i = 0; i < rows.length; i++) {
    var sel = rows[i].getAttribute('data-row') === 'network';
    rows[i].classList.toggle('sel', sel);
    var radio = rows[i].querySelector('input[type=radio]');
    if (radio && sel) radio.checked = true;
  }
  // There is a target now: the buttons that need one follow suit.
  var saveButton = menu.panel.querySelector('[data-act=save]');
  if (saveButton) saveButton.disabled = !!printers.busy;
  var drawer = menu.panel.querySelector('[data-act=test-drawer]');
  if (drawer) drawer.disabled = !!printers.busy || printers.drawer === 'none';
}

return Object.freeze({
  state: printers,
  widths: WIDTHS,
  drawers: DRAWERS,
  targetFor: targetFor,
  labelFor: labelFor,
  load: loadPrinters,
  runTest: runTest,
  save: save,
  forget: forget,
  onChange: onChange,
  onInput: onInput,
  closed: closed
});
})();
