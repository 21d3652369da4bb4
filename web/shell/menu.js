// The Till settings menu: its state, opening and closing it, and the facts
// its first screen shows. It is drawn in a closed shadow root, so the page
// can neither style nor reach into it.
//
// Offers: Menu.state (the open menu's element, screen and message line, and
// the facts its first screen shows), Menu.system (the texts that name the
// system the till runs on), Menu.open(), Menu.close(), Menu.isOpen(),
// Menu.touch() (restarts the idle time), Menu.good(text) and
// Menu.problem(text) (the message line).

/* global Bridge, Pin, Printers, Updates, MenuEvents, Drawing */

var Menu = (function () {

var call = Bridge.call;
var CFG = Bridge.config;

var IDLE_CLOSE_MS = 120000;

var menu = {
  host: null,
  root: null,
  panel: null,
  shown: null,
  screen: 'pin',
  message: '',
  messageOk: false,
  info: null,
  autostart: null,
  confirm: null,
  idleTimer: null,
  // The control a redraw could not give the focus back to (disabled while
  // a test runs), to give it back to on a later redraw.
  lostFocus: null
};

// The text of menu.css, put in as a string when the script is built.
var STYLE = __ORV_MENU_CSS__;

// The texts that name the system the till runs on, chosen once from the
// platform the program reports. Windows is the till's home and keeps its
// own wording; on Linux the menu speaks of the computer and of CUPS.
var SYSTEM_TEXTS = {
  windows: {
    updatesDesc: 'Updates to this Windows app',
    autostart: 'Start with Windows',
    exit: 'Exit to Windows',
    exitQuestion: 'Exit to Windows?',
    noPrinters: 'No printers are installed on this PC. A USB printer needs its Windows driver installed first.',
    defaultPrinter: 'Windows default',
    spooler: "Windows couldn't print"
  },
  linux: {
    updatesDesc: 'Updates to this app',
    autostart: 'Start with the computer',
    exit: 'Exit',
    exitQuestion: 'Exit the till?',
    noPrinters: 'No printers are set up on this computer. Add the receipt printer in the system\'s printer settings (CUPS) first.',
    defaultPrinter: 'Default printer',
    spooler: "CUPS couldn't print"
  }
};
var SYSTEM = CFG.platform === 'linux' ? SYSTEM_TEXTS.linux : SYSTEM_TEXTS.windows;

function good(msg) {
  menu.message = msg;
  menu.messageOk = true;
}

function problem(msg) {
  menu.message = msg;
  menu.messageOk = false;
}

// ------------------------------------------------------------ open / close

// A page that replaces its body takes the menu's element with it: the menu
// then counts as closed, so it can be opened again at once.
function isOpen() {
  if (menu.host && !menu.host.isConnected) closeAdmin();
  return !!menu.host;
}

function touch() {
  if (!menu.host) return;
  clearTimeout(menu.idleTimer);
  menu.idleTimer = setTimeout(closeAdmin, IDLE_CLOSE_MS);
}

// The menu's sheet as a constructed style sheet, which a page policy does
// not govern; a style element, which such a policy refuses, only where
// the engine cannot construct sheets.
function adoptStyle(root) {
  try {
    var sheet = new CSSStyleSheet();
    sheet.replaceSync(STYLE);
    root.adoptedStyleSheets = [sheet];
    return;
  } catch (e) { /* older engine: fall back to a style element */ }
  var style = document.createElement('style');
  style.textContent = STYLE;
  root.appendChild(style);
}

function openAdmin() {
  if (isOpen()) return;
  var host = document.createElement('orv-till-admin');
  // Set through the style object, never as a style attribute: a page
  // policy without inline styles (the start page has one) refuses the
  // attribute and reports a violation, but lets script set the style.
  host.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:block;';
  var root = host.attachShadow({ mode: 'closed' });
  adoptStyle(root);

  var scrim = document.createElement('div');
  scrim.className = 'scrim';
  var panel = document.createElement('div');
  panel.className = 'panel';
  panel.tabIndex = -1;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-modal', 'true');
  panel.setAttribute('aria-label', 'Till settings');
  scrim.appendChild(panel);
  root.appendChild(scrim);
  // A press on the scrim around the panel must not take the focus out of
  // the menu, or Escape and the PIN keys would stop reaching it.
  scrim.addEventListener('mousedown', function (e) {
    if (e.target === scrim) e.preventDefault();
  });

  root.addEventListener('click', MenuEvents.onClick);
  root.addEventListener('change', Printers.onChange);
  root.addEventListener('input', Printers.onInput);
  // Keys come through the window's own listener (triggers.js), which keeps
  // them from the page while the menu is open.
  host.addEventListener('pointerdown', touch, true);

  menu.host = host;
  menu.root = root;
  menu.panel = panel;
  (document.body || document.documentElement).appendChild(host);
  touch();
  menu.screen = 'loading';
  Drawing.render();

  Pin.findHook().then(function (hook) {
    if (menu.host !== host) return;
    Pin.use(hook);
    menu.message = '';
    menu.messageOk = false;
    menu.screen = hook ? 'pin' : 'menu';
    loadInfo();
    Drawing.render();
  });
}

function closeAdmin() {
  clearTimeout(menu.idleTimer);
  menu.idleTimer = null;
  Pin.closed();
  var host = menu.host;
  if (host && host.parentNode) host.parentNode.removeChild(host);
  menu.host = null;
  menu.root = null;
  menu.panel = null;
  menu.shown = null;
  menu.lostFocus = null;
  menu.screen = 'pin';
  menu.confirm = null;
  Updates.closed();
  Printers.closed();
  menu.message = '';
  menu.messageOk = false;
}

function loadInfo() {
  call('orv_info', {}).then(function (info) {
    menu.info = info || null;
    return call('orv_autostart', {}).then(function (on) {
      if (typeof on === 'boolean') menu.autostart = on;
    });
  }).then(null, function () { /* the rest is skipped; see below */ }).then(function () {
    if (!menu.info) menu.info = { appVersion: CFG.version, deviceName: '', os: '' };
    Drawing.render();
  });
}

return Object.freeze({
  state: menu,
  system: SYSTEM,
  open: openAdmin,
  close: closeAdmin,
  isOpen: isOpen,
  touch: touch,
  good: good,
  problem: problem
});
})();
