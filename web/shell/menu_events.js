// Keys and clicks inside the menu. (The printers screen's radios and fields
// have their own handlers in printers.js.)
//
// Offers: MenuEvents.onKey(e), for every key while the menu is open, and
// MenuEvents.onClick(e), for clicks in the menu.

/* global Menu, Pin, Printers, MenuActions, Updates, Drawing */

var MenuEvents = (function () {

var menu = Menu.state;
var touch = Menu.touch;

// Every key pressed while the menu is open, wherever the focus is (the
// window's listener in triggers.js hands them all here).
function onKey(e) {
  e.stopPropagation();
  touch();
  var key = e.key;
  // The menu is modal: a key meant for the page behind it (the page moved
  // the focus there) does nothing there, and the focus comes back.
  var inside = !!menu.root.activeElement;
  if (!inside) {
    e.preventDefault();
    menu.panel.focus({ preventScroll: true });
  }
  if (key === 'Escape') {
    e.preventDefault();
    var s = menu.screen;
    if (s === 'menu' || s === 'pin' || s === 'loading') {
      Menu.close();
    } else {
      menu.screen = 'menu';
      menu.confirm = null;
      Drawing.render();
    }
    return;
  }
  if (key === 'Tab') {
    keepTabInside(e, inside);
    return;
  }
  if (menu.screen !== 'pin') return;
  if (typeof key === 'string' && /^[0-9]$/.test(key)) {
    e.preventDefault();
    Pin.pressKey(key);
  } else if (key === 'Backspace') {
    e.preventDefault();
    Pin.pressKey('del');
  } else if (key === 'Enter') {
    e.preventDefault();
    Pin.pressKey('ok');
  }
}

// The controls Tab stops at, in order: enabled, shown, and of a radio
// group only the ticked one (the browser moves inside a group by arrows).
function tabStops() {
  var all = menu.panel.querySelectorAll('button, input, [tabindex]');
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
  var radios = menu.panel.querySelectorAll('input[type=radio]');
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
  var active = menu.root.activeElement;
  var to = null;
  if (!stops.length) {
    to = menu.panel;
  } else if (e.shiftKey) {
    if (!inside || active === stops[0] || active === menu.panel) to = stops[stops.length - 1];
  } else if (!inside || active === stops[stops.length - 1]) {
    to = stops[0];
  }
  if (!to) return;
  e.preventDefault();
  to.focus();
}

function onClick(e) {
  var el = e.target;
  while (el && el !== menu.root && !(el.getAttribute && el.getAttribute('data-act') !== null)) {
    el = el.parentNode;
  }
  if (!el || el === menu.root || el.disabled || el.hasAttribute('disabled')) return;
  touch();
  var act = el.getAttribute('data-act');
  var arg = el.getAttribute('data-arg');
  switch (act) {
    case 'key': Pin.pressKey(arg); break;
    case 'close': Menu.close(); break;
    case 'back':
      menu.screen = 'menu';
      menu.confirm = null;
      menu.message = '';
      Drawing.render();
      break;
    case 'printers':
      menu.message = '';
      menu.screen = 'printers';
      Printers.load();
      break;
    case 'refresh-printers': Printers.load(); break;
    case 'reload': MenuActions.runControl('orv_reload'); break;
    case 'confirm':
      if (arg !== 'repair' && arg !== 'exit') break;
      menu.message = '';
      menu.confirm = arg;
      menu.screen = 'confirm';
      Drawing.render();
      break;
    case 'do-exit': MenuActions.runControl('orv_exit'); break;
    case 'do-repair': MenuActions.runControl('orv_repair'); break;
    case 'autostart': MenuActions.toggleAutostart(); break;
    case 'update': Updates.check(); break;
    case 'install': Updates.install(); break;
    case 'test': Printers.runTest('test', arg); break;
    case 'test-drawer': Printers.runTest('test-drawer', Printers.state.choice); break;
    case 'save': Printers.save(); break;
    case 'forget': Printers.forget(); break;
    default: break;
  }
}

return Object.freeze({
  onKey: onKey,
  onClick: onClick
});
})();
