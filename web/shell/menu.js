// The Till settings menu: its state, opening and closing it, and the facts
// its first screen shows. It is drawn in a closed shadow root, so the page
// can neither style nor reach into it.

var IDLE_CLOSE_MS = 120000;

var admin = {
  host: null,
  root: null,
  panel: null,
  shown: null,
  screen: 'pin',
  pin: '',
  misses: 0,
  frozenUntil: 0,
  checking: false,
  message: '',
  messageOk: false,
  who: null,
  hook: null,
  info: null,
  autostart: null,
  printers: null,
  printersError: '',
  choice: null,
  net: { host: '', port: '9100' },
  width: 48,
  drawer: 'pin2',
  saved: null,
  update: null,
  confirm: null,
  busy: '',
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

function frozen() {
  return Date.now() < admin.frozenUntil;
}

function good(msg) {
  admin.message = msg;
  admin.messageOk = true;
}

function problem(msg) {
  admin.message = msg;
  admin.messageOk = false;
}

// ------------------------------------------------------------ open / close

// A page that replaces its body takes the menu's element with it: the menu
// then counts as closed, so it can be opened again at once.
function isOpen() {
  if (admin.host && !admin.host.isConnected) closeAdmin();
  return !!admin.host;
}

function touch() {
  if (!admin.host) return;
  clearTimeout(admin.idleTimer);
  admin.idleTimer = setTimeout(closeAdmin, IDLE_CLOSE_MS);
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

  root.addEventListener('click', onClick);
  root.addEventListener('change', onChange);
  root.addEventListener('input', onInput);
  // Keys come through the window's own listener (triggers.js), which keeps
  // them from the page while the menu is open.
  host.addEventListener('pointerdown', touch, true);

  admin.host = host;
  admin.root = root;
  admin.panel = panel;
  (document.body || document.documentElement).appendChild(host);
  touch();
  admin.screen = 'loading';
  render();

  findHook().then(function (hook) {
    if (admin.host !== host) return;
    admin.hook = hook;
    admin.pin = '';
    admin.message = '';
    admin.messageOk = false;
    admin.who = null;
    admin.screen = hook ? 'pin' : 'menu';
    loadInfo();
    render();
  });
}

function closeAdmin() {
  clearTimeout(admin.idleTimer);
  admin.idleTimer = null;
  endPinCheck();
  var host = admin.host;
  if (host && host.parentNode) host.parentNode.removeChild(host);
  admin.host = null;
  admin.root = null;
  admin.panel = null;
  admin.shown = null;
  admin.lostFocus = null;
  admin.screen = 'pin';
  admin.pin = '';
  admin.who = null;
  admin.confirm = null;
  admin.update = null;
  admin.busy = '';
  admin.message = '';
  admin.messageOk = false;
}

function loadInfo() {
  call('orv_info', {}).then(function (info) {
    admin.info = info || null;
    return call('orv_autostart', {}).then(function (on) {
      if (typeof on === 'boolean') admin.autostart = on;
    });
  }).then(null, function () { /* the rest is skipped; see below */ }).then(function () {
    if (!admin.info) admin.info = { appVersion: CFG.version, deviceName: '', os: '' };
    render();
  });
}
