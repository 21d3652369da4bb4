// Orvane Till page shell script.
//
// The program runs this script in every page of its window before the page's
// own scripts, after writing its configuration into CFG below. On the till
// site and on the local start page it publishes window.__orvShell and
// window.orvBridge, sends the staff sign-in pages to pairing, and installs the
// three ways to open the hidden Till settings menu (drawn in a closed shadow
// root). On every other origin it does nothing at all.
//
// Keep this file ASCII and free of syntax newer than Chromium 102: the Linux
// host embeds Qt 6.4 WebEngine.
(function () {
  'use strict';

  // The shell facts double as the marker that this script already ran here.
  if ('__orvShell' in window) return;

  var CFG = __ORV_CONFIG__;

  var pageOrigin = location.protocol + '//' + location.host;
  var isLocal = pageOrigin === CFG.localOrigin;
  var isSite = pageOrigin === CFG.origin;
  if (!isLocal && !isSite) return;

  Object.defineProperty(window, '__orvShell', {
    value: Object.freeze({
      origin: CFG.origin,
      version: CFG.version,
      platform: CFG.platform,
      isLocal: isLocal,
      isSite: isSite
    }),
    writable: false,
    enumerable: false,
    configurable: false
  });

  // A till never shows the staff sign-in: a signed-out till goes to pairing.
  if (isSite && /^\/(login|signup)\/?$/i.test(location.pathname)) {
    location.replace(CFG.origin + '/device');
    return;
  }

  var CORNER = 40;
  var HOLD_MS = 3000;
  var MOVE_TOLERANCE = 20;
  var HOOK_POLLS = 20;
  var HOOK_POLL_MS = 200;

  var MAX_MISSES = 5;
  var FREEZE_MS = 30000;
  var IDLE_CLOSE_MS = 120000;

  var NOT_READY = 'The app bridge is not ready';

  // ---------------------------------------------------------------- commands

  function call(cmd, args) {
    var ipc = window.__ORV_IPC__;
    if (!ipc || typeof ipc.invoke !== 'function') {
      return Promise.reject(new Error(NOT_READY));
    }
    try {
      return Promise.resolve(ipc.invoke(cmd, args === undefined ? {} : args));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  function text(v) {
    try {
      return String(v);
    } catch (e) {
      return '';
    }
  }

  function errorText(e) {
    return e && e.message ? text(e.message) : text(e);
  }

  // Print-type calls always resolve, so a till page has one shape to handle.
  function outcome(p) {
    return Promise.resolve(p).then(function (reply) {
      return reply ? reply : { ok: false, error: 'bridge', detail: 'No reply' };
    }, function (e) {
      return { ok: false, error: 'bridge', detail: errorText(e) };
    });
  }

  var bridge = Object.freeze({
    version: 2,
    platform: CFG.platform,
    listPrinters: function () {
      return call('orv_list_printers', {});
    },
    print: function (target, dataB64) {
      return outcome(call('orv_print', { target: target, dataB64: dataB64 }));
    },
    openDrawer: function (target, pin) {
      return outcome(call('orv_open_drawer', { target: target, pin: pin }));
    },
    status: function (target) {
      return outcome(call('orv_status', { target: target }));
    },
    info: function () {
      return call('orv_info', {});
    },
    receiptPrinter: function () {
      return call('orv_get_settings', {}).then(function (reply) {
        return reply && reply.receipt ? reply.receipt : null;
      });
    },
    openAdmin: function () {
      openAdmin();
    }
  });

  Object.defineProperty(window, 'orvBridge', {
    value: bridge,
    writable: false,
    enumerable: false,
    configurable: false
  });

  // --------------------------------------------------------------- page hook

  function pageHook() {
    try {
      return window.__orvAdmin;
    } catch (e) {
      return null;
    }
  }

  // The paired till page registers its PIN check once it has loaded; pages
  // under /device (pairing) have nothing to protect.
  function findHook() {
    if (!isSite || /^\/device/.test(location.pathname)) return Promise.resolve(null);
    return new Promise(function (resolve) {
      var waits = 0;
      (function poll() {
        if (!pageHook() && waits < HOOK_POLLS) {
          waits += 1;
          setTimeout(poll, HOOK_POLL_MS);
          return;
        }
        var hook = pageHook();
        resolve(hook && typeof hook.verifyManagerPin === 'function' ? hook : null);
      })();
    });
  }

  // ------------------------------------------------------------ menu state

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
    idleTimer: null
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
    spooler: "Windows couldn't print",
    unsupported: 'Installed printers only work on Windows',
    bridge: "The app couldn't send it",
    io: "Couldn't reach the printer"
  };

  // Counts openings, so that a PIN answer that arrives after the menu was
  // closed cannot unlock a later opening.
  var openings = 0;

  var STYLE = [
    ':host { all: initial; }',
    '*, *::before, *::after { box-sizing: border-box; }',
    '.scrim { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center;',
    '  padding: 16px; background: rgba(20, 18, 15, .72); color: #23201b;',
    '  font: 15px/1.4 "Segoe UI", system-ui, -apple-system, sans-serif; }',
    '.panel { width: 640px; max-width: 100%; max-height: calc(100vh - 32px); overflow: auto;',
    '  background: #faf7f1; color: #23201b; border-radius: 16px; padding: 20px 22px 22px;',
    '  box-shadow: 0 24px 64px rgba(0, 0, 0, .35); outline: none; }',
    '@media (prefers-reduced-motion: no-preference) {',
    '  .panel { animation: orv-rise .16s ease-out; }',
    '}',
    '@keyframes orv-rise { from { opacity: 0; transform: translateY(8px); } to { opacity: 1; transform: none; } }',
    '.head { display: flex; align-items: flex-start; justify-content: space-between; gap: 12px; margin-bottom: 14px; }',
    'h1 { margin: 0; font-size: 21px; font-weight: 650; letter-spacing: -.01em; line-height: 1.25; }',
    '.sub { margin: 2px 0 0; color: #7a7064; font-size: 13.5px; }',
    '.sub b { color: #23201b; font-weight: 600; }',
    'h2 { margin: 18px 0 8px; font-size: 12px; text-transform: uppercase; letter-spacing: .08em;',
    '  color: #7a7064; font-weight: 600; }',
    '.lead { margin: 0; font-size: 16px; }',
    '.muted { color: #7a7064; }',
    'p.muted { margin: 8px 0 0; }',
    '.notes { white-space: pre-line; }',
    'button, input { font: inherit; color: inherit; }',
    'button { cursor: pointer; }',
    'button:focus-visible, input:focus-visible { outline: 3px solid #2f6f5e; outline-offset: 2px; }',
    '.x { flex: none; width: 40px; height: 40px; border: 0; border-radius: 12px; background: #ece6db;',
    '  font-size: 24px; line-height: 1; padding: 0; }',
    '.cards { display: grid; gap: 8px; }',
    '.card { display: flex; align-items: center; justify-content: space-between; gap: 12px; text-align: left;',
    '  width: 100%; min-height: 60px; padding: 14px 16px; border: 1px solid #e3dccf; border-radius: 12px;',
    '  background: white; }',
    '.card:hover { border-color: #c9bfae; }',
    '.card-text { display: flex; flex-direction: column; }',
    '.card-title { font-size: 16px; font-weight: 600; }',
    '.card-desc { color: #7a7064; font-size: 13.5px; }',
    '.card.warn .card-title { color: #9b2c2c; }',
    '.state { flex: none; font-weight: 600; color: #2f6f5e; }',
    '.note { margin: 12px 0 0; padding: 10px 12px; border-radius: 10px; font-size: 14px;',
    '  background: #f6e3de; color: #7c2d22; }',
    '.note.ok { background: #e1efe9; color: #20503f; }',
    '.pinbox { display: flex; flex-direction: column; align-items: center; outline: none; }',
    '.dots { display: flex; gap: 14px; margin: 6px 0 4px; }',
    '.dot { width: 16px; height: 16px; border-radius: 50%; border: 2px solid #23201b; }',
    '.dot.on { background: #23201b; }',
    '.pinbox .note { align-self: stretch; text-align: center; }',
    '.pad { display: grid; grid-template-columns: repeat(3, 84px); gap: 10px; margin-top: 16px; }',
    '.key { height: 64px; border-radius: 14px; border: 1px solid #e3dccf; background: white; font-size: 24px; }',
    '.key.fn { font-size: 18px; background: #ece6db; }',
    '.key:disabled { opacity: .45; cursor: default; }',
    '.rows { display: grid; gap: 8px; }',
    '.row { display: flex; flex-wrap: wrap; align-items: center; gap: 8px 12px; padding: 10px 12px;',
    '  border: 1px solid #e3dccf; border-radius: 12px; background: white; }',
    '.row.sel { border-color: #2f6f5e; box-shadow: inset 0 0 0 1px #2f6f5e; }',
    '.pick { display: flex; align-items: center; gap: 10px; flex: 1 1 200px; min-width: 0; cursor: pointer; }',
    '.pick-text { display: flex; flex-direction: column; min-width: 0; }',
    '.name { font-weight: 600; word-break: break-all; overflow-wrap: anywhere; }',
    '.detail { color: #7a7064; font-size: 13.5px; overflow-wrap: anywhere; }',
    'input[type=radio] { width: 20px; height: 20px; margin: 0; flex: none; accent-color: #2f6f5e; }',
    '.fields { display: flex; flex-wrap: wrap; gap: 8px; }',
    '.field { display: flex; flex-direction: column; gap: 2px; font-size: 13px; color: #7a7064; }',
    '.field input { border: 1px solid #d6cdbd; border-radius: 10px; padding: 9px 10px; background: white;',
    '  color: #23201b; font-size: 15px; }',
    '#net-host { width: 150px; }',
    '#net-port { width: 72px; }',
    '.chips { display: flex; flex-wrap: wrap; gap: 8px; }',
    '.chip { display: inline-flex; align-items: center; gap: 8px; padding: 9px 14px; border: 1px solid #e3dccf;',
    '  border-radius: 999px; background: white; cursor: pointer; }',
    '.chip.sel { border-color: #2f6f5e; background: #e9f3ef; }',
    '.chip small { color: #7a7064; margin-left: 4px; }',
    '.btns { display: flex; flex-wrap: wrap; gap: 8px; margin-top: 16px; }',
    '.btns.end { justify-content: flex-end; }',
    '.btns.spread { justify-content: space-between; }',
    '.group { display: flex; flex-wrap: wrap; gap: 8px; }',
    '.btn { min-height: 46px; padding: 11px 18px; border: 1px solid #d6cdbd; border-radius: 12px;',
    '  background: white; font-weight: 600; }',
    '.btn.small { min-height: 38px; padding: 7px 14px; }',
    '.btn.primary { background: #23201b; border-color: #23201b; color: #faf7f1; }',
    '.btn.danger { background: #9b2c2c; border-color: #9b2c2c; color: #faf7f1; }',
    '.btn:disabled { opacity: .45; cursor: default; }',
    '.link { display: inline-block; margin-top: 8px; padding: 0; border: 0; background: none;',
    '  color: #2f6f5e; font-weight: 600; }'
  ].join('\n');

  // ----------------------------------------------------------------- helpers

  var ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  function esc(v) {
    return text(v == null ? '' : v).replace(/[&<>"']/g, function (c) {
      return ESCAPES[c];
    });
  }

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

  function announceChange() {
    var ev;
    try {
      ev = new CustomEvent('orv-printers-changed');
    } catch (e) {
      return;
    }
    window.dispatchEvent(ev);
  }

  // ------------------------------------------------------------ open / close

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
    if (admin.host) return;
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
    host.addEventListener('keydown', onKey);
    host.addEventListener('pointerdown', touch, true);

    admin.host = host;
    admin.root = root;
    admin.panel = panel;
    openings += 1;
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
    var host = admin.host;
    if (host && host.parentNode) host.parentNode.removeChild(host);
    admin.host = null;
    admin.root = null;
    admin.panel = null;
    admin.shown = null;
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

  // --------------------------------------------------------------- PIN entry

  function pressKey(k) {
    if (admin.checking || frozen()) return;
    if (k === 'ok') {
      verify();
      return;
    }
    if (k === 'del') {
      admin.pin = admin.pin.slice(0, -1);
    } else if (/^[0-9]$/.test(k)) {
      if (admin.pin.length < 4) admin.pin += k;
    } else {
      return;
    }
    admin.message = '';
    render();
    if (admin.pin.length === 4) verify();
  }

  function verify() {
    var pin = admin.pin;
    if (admin.checking || (pin.length !== 2 && pin.length !== 4) || frozen()) return;
    var hook = admin.hook;
    if (!hook) return;
    var opening = openings;
    admin.checking = true;
    good('Checking\u2026');
    render();
    new Promise(function (resolve) {
      resolve(hook.verifyManagerPin(pin));
    }).then(null, function () {
      return { ok: false, reason: 'network' };
    }).then(function (answer) {
      admin.checking = false;
      admin.pin = '';
      var open = admin.host && opening === openings;
      if (answer && answer.ok === true) {
        if (open) {
          admin.who = answer.name ? text(answer.name) : 'a manager';
          admin.screen = 'menu';
          admin.message = '';
          admin.messageOk = false;
        }
      } else if (answer && answer.reason === 'network') {
        problem("Couldn't check the PIN. Check the internet connection and try again.");
      } else {
        admin.misses += 1;
        problem(answer && answer.reason === 'not_manager'
          ? 'Only a manager can open till settings.'
          : 'That PIN is not right.');
        if (admin.misses >= MAX_MISSES) {
          admin.misses = 0;
          admin.frozenUntil = Date.now() + FREEZE_MS;
          problem('Too many tries. Wait 30 seconds.');
          setTimeout(render, FREEZE_MS + 50);
        }
      }
      render();
    });
  }

  // ----------------------------------------------------------------- events

  function onKey(e) {
    e.stopPropagation();
    touch();
    var key = e.key;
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

  // ---------------------------------------------------------------- actions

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
      admin.update = {
        state: r.available ? 'ready' : 'current',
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

  // ---------------------------------------------------------------- printers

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

  // ----------------------------------------------------------------- drawing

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
      ['Check for updates', 'Updates to this Windows app', 'update', '', ''],
      ['Start with Windows', 'Opens the till when the PC starts', 'autostart', '', state],
      ['Pair again', 'Connect this till with a new pairing code', 'confirm', 'repair', ''],
      ['Exit to Windows', 'Closes the till app', 'confirm', 'exit', '']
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
      return head('Exit to Windows?') +
        '<p class="lead">The till closes until the app is opened again, or the PC restarts.</p>' +
        '<div class="btns end">' + button('Cancel', 'back', '', ' autofocus') +
        button('Exit to Windows', 'do-exit', 'primary danger') + '</div>' + note();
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
        if (p['default']) bits.push('Windows default');
        if (p.shared) bits.push('on another PC');
        html += printerRow('win:' + text(p.name), text(p.name), bits.join(' \u00b7 '));
      }
      if (!admin.printers.length) {
        html += '<p class="muted">' + esc(admin.printersError ||
          'No printers are installed on this PC. A USB printer needs its Windows driver installed first.') + '</p>';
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

  // ---------------------------------------------------------------- triggers

  window.addEventListener('keydown', function (e) {
    if (!(e.ctrlKey && e.shiftKey && e.altKey)) return;
    if (e.code !== 'KeyH' && text(e.key).toLowerCase() !== 'h') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    openAdmin();
  }, true);

  var press = null;

  function cancelPress() {
    if (!press) return;
    clearTimeout(press.timer);
    press = null;
  }

  window.addEventListener('pointerdown', function (e) {
    cancelPress();
    if (e.clientX > CORNER || e.clientY > CORNER || admin.host) return;
    var p = { x: e.clientX, y: e.clientY, timer: null };
    p.timer = setTimeout(function () {
      if (press === p) press = null;
      openAdmin();
    }, HOLD_MS);
    press = p;
  }, true);

  window.addEventListener('pointermove', function (e) {
    if (!press) return;
    var dx = e.clientX - press.x;
    var dy = e.clientY - press.y;
    if (Math.sqrt(dx * dx + dy * dy) > MOVE_TOLERANCE) cancelPress();
  }, true);

  window.addEventListener('pointerup', cancelPress, true);
  window.addEventListener('pointercancel', cancelPress, true);
})();
