// The printers screen: the installed printers and the network printer, the
// paper width and cash drawer choices, test prints and the saved receipt
// printer.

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
  spooler: SYSTEM.spooler,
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
  var v = value === undefined ? admin.choice : value;
  if (!v) return null;
  if (v === 'network') {
    var port = parseInt(admin.net.port, 10);
    return { kind: 'network', host: admin.net.host.trim(), port: isNaN(port) ? 9100 : port };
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
  admin.saved = saved || null;
  var t = admin.saved && admin.saved.target;
  if (!t) return;
  if (t.kind === 'network') {
    admin.choice = 'network';
    admin.net = { host: text(t.host == null ? '' : t.host), port: text(t.port == null ? '' : t.port) };
  } else {
    admin.choice = 'win:' + text(t.name);
  }
  if (typeof admin.saved.width === 'number') admin.width = admin.saved.width;
  if (typeof admin.saved.drawer === 'string') admin.drawer = admin.saved.drawer;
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
  admin.printers = null;
  admin.printersError = '';
  render();
  var listed = settled(bridge.listPrinters());
  var saved = settled(bridge.receiptPrinter()).then(function (r) {
    if (r.ok) {
      useSaved(r.value);
      render();
    }
    return r;
  });
  Promise.all([listed, saved]).then(function (both) {
    var list = both[0];
    var read = both[1];
    if (!read.ok) {
      admin.printers = [];
      admin.printersError = errorText(read.error);
    } else {
      admin.printers = list.ok && Array.isArray(list.value) ? list.value : [];
      admin.printersError = list.ok ? '' : errorText(list.error);
      if (!admin.saved || !admin.saved.target) admin.choice = firstChoice(admin.printers);
    }
    render();
  });
}

function runTest(kind, value) {
  var t = targetFor(value);
  if (!t || admin.busy) return;
  if (kind === 'test-drawer' && admin.drawer === 'none') return;
  admin.busy = kind + ':' + value;
  good(kind === 'test' ? 'Printing a test page\u2026' : 'Opening the drawer\u2026');
  render();
  var p = kind === 'test'
    ? outcome(call('orv_test_print', { target: t, width: admin.width, stamp: stamp() }))
    : bridge.openDrawer(t, admin.drawer === 'pin5' ? 1 : 0);
  p.then(function (r) {
    admin.busy = '';
    if (r && r.ok === true) {
      good(kind === 'test' ? 'Test page sent. Check the ruler fits on one line.' : 'Drawer signal sent.');
    } else {
      problem(describe(r));
    }
    render();
  });
}

function save() {
  var t = targetFor();
  if (!t) return;
  var receipt = { target: t, label: labelFor(t), width: admin.width, drawer: admin.drawer };
  call('orv_save_receipt_printer', { receipt: receipt }).then(function (r) {
    admin.saved = r && r.receipt ? r.receipt : null;
    good('Saved. Receipts from this till now print to ' + labelFor(t) + '.');
    announceChange();
  }, function (e) {
    problem(text(e));
  }).then(render);
}

function forget() {
  call('orv_save_receipt_printer', { receipt: null }).then(function () {
    admin.saved = null;
    good('This till no longer has its own receipt printer.');
    announceChange();
  }, function (e) {
    problem(text(e));
  }).then(render);
}
