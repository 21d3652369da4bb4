// Keys, clicks and field input inside the menu.

// Every key pressed while the menu is open, wherever the focus is (the
// window's listener in triggers.js hands them all here).
function onKey(e) {
  e.stopPropagation();
  touch();
  var key = e.key;
  // The menu is modal: a key meant for the page behind it (the page moved
  // the focus there) does nothing there, and the focus comes back.
  var inside = !!admin.root.activeElement;
  if (!inside) {
    e.preventDefault();
    admin.panel.focus({ preventScroll: true });
  }
  if (key === 'Escape') {
    e.preventDefault();
    var s = admin.screen;
    if (s === 'menu' || s === 'pin' || s === 'loading') {
      closeAdmin();
    } else {
      admin.screen = 'menu';
      admin.confirm = null;
      render();
    }
    return;
  }
  if (key === 'Tab') {
    keepTabInside(e, inside);
    return;
  }
  if (admin.screen !== 'pin') return;
  if (typeof key === 'string' && /^[0-9]$/.test(key)) {
    e.preventDefault();
    pressKey(key);
  } else if (key === 'Backspace') {
    e.preventDefault();
    pressKey('del');
  } else if (key === 'Enter') {
    e.preventDefault();
    pressKey('ok');
  }
}

// The controls Tab stops at, in order: enabled, shown, and of a radio
// group only the ticked one (the browser moves inside a group by arrows).
function tabStops() {
  var all = admin.panel.querySelectorAll('button, input, [tabindex]');
  var stops = [];
  for (var i = 0; i < all.length; i++) {
    var el = all[i];
    if (el.disabled || el.tabIndex < 0 || !el.getClientRects().length) continue;
    if (el.type === 'radio' && !el.checked && el.name && tickedIn(el.name)) continue;
    stops.push(el);
  }
  return stops;
}

function tickedIn(group) {
  var radios = admin.panel.querySelectorAll('input[type=radio]');
  for (var i = 0; i < radios.length; i++) {
    if (radios[i].name === group && radios[i].checked) return true;
  }
  return false;
}

// Tab and Shift+Tab go round inside the menu: from its last control to its
// first and back, never out to the page. Between the two ends the browser
// moves the focus as usual.
function keepTabInside(e, inside) {
  var stops = tabStops();
  var active = admin.root.activeElement;
  var to = null;
  if (!stops.length) {
    to = admin.panel;
  } else if (e.shiftKey) {
    if (!inside || active === stops[0] || active === admin.panel) to = stops[stops.length - 1];
  } else if (!inside || active === stops[stops.length - 1]) {
    to = stops[0];
  }
  if (!to) return;
  e.preventDefault();
  to.focus();
}

function onClick(e) {
  var el = e.target;
  while (el && el !== admin.root && !(el.getAttribute && el.getAttribute('data-act') !== null)) {
    el = el.parentNode;
  }
  if (!el || el === admin.root || el.disabled || el.hasAttribute('disabled')) return;
  touch();
  var act = el.getAttribute('data-act');
  var arg = el.getAttribute('data-arg');
  switch (act) {
    case 'key': pressKey(arg); break;
    case 'close': closeAdmin(); break;
    case 'back':
      admin.screen = 'menu';
      admin.confirm = null;
      admin.message = '';
      render();
      break;
    case 'printers':
      admin.message = '';
      admin.screen = 'printers';
      loadPrinters();
      break;
    case 'refresh-printers': loadPrinters(); break;
    case 'reload': runControl('orv_reload'); break;
    case 'confirm':
      if (arg !== 'repair' && arg !== 'exit') break;
      admin.message = '';
      admin.confirm = arg;
      admin.screen = 'confirm';
      render();
      break;
    case 'do-exit': runControl('orv_exit'); break;
    case 'do-repair': runControl('orv_repair'); break;
    case 'autostart': toggleAutostart(); break;
    case 'update': checkUpdate(); break;
    case 'install': installUpdate(); break;
    case 'test': runTest('test', arg); break;
    case 'test-drawer': runTest('test-drawer', admin.choice); break;
    case 'save': save(); break;
    case 'forget': forget(); break;
    default: break;
  }
}

// Text fields report a change when they lose focus, often on the way to a
// button; redrawing then would swallow the button's click. Radios only.
function onChange(e) {
  var t = e.target;
  if (!t || t.type !== 'radio') return;
  if (t.name === 'printer') admin.choice = t.value;
  else if (t.name === 'width') admin.width = parseInt(t.value, 10);
  else if (t.name === 'drawer') admin.drawer = t.value;
  else return;
  admin.message = '';
  render();
}

// Typing selects the network row in place: a redraw would move the caret.
function onInput(e) {
  var t = e.target;
  if (!t || (t.id !== 'net-host' && t.id !== 'net-port')) return;
  if (t.id === 'net-host') admin.net.host = t.value;
  else admin.net.port = t.value;
  if (admin.choice === 'network' || !admin.panel) return;
  admin.choice = 'network';
  var rows = admin.panel.querySelectorAll('.row');
  for (var i = 0; i < rows.length; i++) {
    var sel = rows[i].getAttribute('data-row') === 'network';
    rows[i].classList.toggle('sel', sel);
    var radio = rows[i].querySelector('input[type=radio]');
    if (radio && sel) radio.checked = true;
  }
  // There is a target now: the buttons that need one follow suit.
  var save = admin.panel.querySelector('[data-act=save]');
  if (save) save.disabled = !!admin.busy;
  var drawer = admin.panel.querySelector('[data-act=test-drawer]');
  if (drawer) drawer.disabled = !!admin.busy || admin.drawer === 'none';
}
