// Drawing the menu's screens. Every screen is built element by element,
// never parsed from markup: a till page may refuse HTML strings from script
// (a Trusted Types policy) and the menu must still draw there, and every
// text from outside (device name, versions, names, release notes, errors,
// typed values, printer names and ports) can only ever be text.
//
// Offers: Drawing.render() (redraws the open menu), and the builders the
// screens drawn elsewhere use: Drawing.node(tag, attrs, content),
// Drawing.head(title, sub), Drawing.button(label, act, cls, attrs) and
// Drawing.screen(top, body, foot).

/* global Bridge, Menu, Pin, Printers, Updates */

var Drawing = (function () {

var text = Bridge.text;
var menu = Menu.state;
var SYSTEM = Menu.system;
var pin = Pin.state;
var frozen = Pin.frozen;
var printers = Printers.state;
var WIDTHS = Printers.widths;
var DRAWERS = Printers.drawers;
var targetFor = Printers.targetFor;
var labelFor = Printers.labelFor;

// ----------------------------------------------------------------- helpers

// node('button', { 'class': 'btn', 'data-act': 'back' }, 'Back'). Attribute
// values true and '' give an empty attribute; null, undefined and false
// leave it out. The content is put in as put() does.
function node(tag, attrs, content) {
  var el = document.createElement(tag);
  for (var name in attrs) {
    if (!Object.prototype.hasOwnProperty.call(attrs, name)) continue;
    var value = attrs[name];
    if (value === null || value === undefined || value === false) continue;
    el.setAttribute(name, value === true ? '' : text(value));
  }
  put(el, content);
  return el;
}

// Appends content to el: a node, a text (as a text node), or a list of
// them; null, undefined, false and '' add nothing.
function put(el, content) {
  if (content === null || content === undefined || content === false || content === '') return;
  if (Array.isArray(content)) {
    for (var i = 0; i < content.length; i++) put(el, content[i]);
    return;
  }
  el.appendChild(typeof content === 'object' && content.nodeType ? content : document.createTextNode(text(content)));
}

function head(title, sub) {
  return node('div', { 'class': 'head' }, [
    node('div', null, [node('h1', null, title), sub ? node('p', { 'class': 'sub' }, sub) : null]),
    node('button', { type: 'button', 'class': 'x', 'data-act': 'close', 'aria-label': 'Close' }, '\u00d7')
  ]);
}

function note() {
  if (!menu.message) return null;
  return node('p', { 'class': menu.messageOk ? 'note ok' : 'note', role: 'status' }, menu.message);
}

function button(label, act, cls, attrs) {
  var all = { type: 'button', 'class': 'btn' + (cls ? ' ' + cls : ''), 'data-act': act };
  for (var name in attrs) {
    if (Object.prototype.hasOwnProperty.call(attrs, name)) all[name] = attrs[name];
  }
  return node('button', all, label);
}

// A screen is its header, a body that scrolls when the window is too low
// for it, and a foot that always stays in view: the screen's actions and,
// where they are, the message line, so that Save or Back never end up
// below the fold and the answer to a press is seen.
function screen(top, body, foot) {
  return [top, node('div', { 'class': 'body' }, body), foot ? node('div', { 'class': 'foot' }, foot) : null];
}

// ----------------------------------------------------------------- screens

function pinScreen() {
  var off = pin.checking || frozen();
  var dots = [];
  for (var i = 0; i < 4; i++) dots.push(node('span', { 'class': i < pin.entered.length ? 'dot on' : 'dot' }));
  var keys = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'del', '0', 'ok'];
  var pad = [];
  for (var k = 0; k < keys.length; k++) {
    var key = keys[k];
    var fn = key === 'del' || key === 'ok';
    pad.push(node('button', {
      type: 'button',
      'class': fn ? 'key fn' : 'key',
      'data-act': 'key',
      'data-arg': key,
      'aria-label': key === 'del' ? 'Delete' : null,
      disabled: off || (key === 'ok' && pin.entered.length !== 2 && pin.entered.length !== 4)
    }, key === 'del' ? '\u232b' : key === 'ok' ? 'OK' : key));
  }
  return screen(head('Till settings', 'A manager PIN is needed'),
    node('div', { 'class': 'pinbox', tabindex: '-1', autofocus: true }, [
      node('div', { 'class': 'dots', 'aria-label': pin.entered.length + ' of 4 digits' }, dots),
      note(),
      node('div', { 'class': 'pad' }, pad)
    ]));
}

function menuScreen() {
  var info = menu.info || {};
  var parts = [];
  if (info.deviceName) parts.push(text(info.deviceName));
  if (info.appVersion) parts.push('App ' + text(info.appVersion));
  parts.push(pin.hook
    ? 'Unlocked by ' + text(pin.who || 'a manager')
    : 'This screen is not a paired till, so no PIN is needed');
  var state = menu.autostart === true ? 'On' : menu.autostart === false ? 'Off' : '\u2026';
  var cards = [
    ['Printers', 'Receipt printer and cash drawer for this till', 'printers', '', ''],
    ['Reload the till', 'Starts the till screen again. Bills are kept.', 'reload', '', ''],
    ['Check for updates', SYSTEM.updatesDesc, 'update', '', ''],
    [SYSTEM.autostart, 'Opens the till when the PC starts', 'autostart', '', state],
    ['Pair again', 'Connect this till with a new pairing code', 'confirm', 'repair', ''],
    [SYSTEM.exit, 'Closes the till app', 'confirm', 'exit', '']
  ];
  var list = [];
  for (var i = 0; i < cards.length; i++) {
    var c = cards[i];
    list.push(node('button', {
      type: 'button',
      'class': c[3] === 'exit' ? 'card warn' : 'card',
      'data-act': c[2],
      'data-arg': c[3] || null,
      autofocus: i === 0
    }, [
      node('span', { 'class': 'card-text' }, [
        node('span', { 'class': 'card-title' }, c[0]),
        node('span', { 'class': 'card-desc' }, c[1])
      ]),
      c[4] ? node('span', { 'class': 'state' }, c[4]) : null
    ]));
  }
  return screen(head('Till settings', parts.join(' \u00b7 ')), [node('div', { 'class': 'cards' }, list), note()]);
}

function confirmScreen() {
  if (menu.confirm === 'exit') {
    return screen(head(SYSTEM.exitQuestion),
      node('p', { 'class': 'lead' }, 'The till closes until the app is opened again, or the PC restarts.'),
      [node('div', { 'class': 'btns end' }, [button('Cancel', 'back', '', { autofocus: true }),
        button(SYSTEM.exit, 'do-exit', 'primary danger')]), note()]);
  }
  return screen(head('Pair this till again?'),
    node('p', { 'class': 'lead' }, 'The next screen asks for a new pairing code from Settings \u2192 Devices. ' +
      'Until a code is entered, this till keeps its current pairing, and reloading brings it back.'),
    [node('div', { 'class': 'btns end' }, [button('Cancel', 'back', '', { autofocus: true }),
      button('Pair again', 'do-repair', 'primary')]), note()]);
}

function printerRow(value, name, detail, extra) {
  var sel = printers.choice === value;
  var printing = printers.busy === 'test:' + value;
  return node('div', { 'class': sel ? 'row sel' : 'row', 'data-row': value }, [
    node('label', { 'class': 'pick' }, [
      node('input', { type: 'radio', name: 'printer', value: value, checked: sel }),
      node('span', { 'class': 'pick-text' }, [
        node('span', { 'class': 'name' }, name),
        detail ? node('span', { 'class': 'detail' }, detail) : null
      ])
    ]),
    extra || null,
    node('button', { type: 'button', 'class': 'btn small', 'data-act': 'test', 'data-arg': value, disabled: !!printers.busy },
      printing ? 'Printing\u2026' : 'Test')
  ]);
}

function radio(group, value, current, label, small) {
  var sel = value === current;
  return node('label', { 'class': sel ? 'chip sel' : 'chip' }, [
    node('input', { type: 'radio', name: group, value: value, checked: sel }),
    label,
    small ? node('small', null, small) : null
  ]);
}

function listed(name) {
  for (var i = 0; i < printers.installed.length; i++) {
    if (printers.installed[i] && text(printers.installed[i].name) === name) return true;
  }
  return false;
}

function networkFields() {
  return node('div', { 'class': 'fields' }, [
    node('label', { 'class': 'field' }, ['Printer IP address', node('input', {
      id: 'net-host', type: 'text', inputmode: 'decimal', autocomplete: 'off', spellcheck: 'false',
      placeholder: '192.168.1.100', value: printers.net.host
    })]),
    node('label', { 'class': 'field' }, ['Port', node('input', {
      id: 'net-port', type: 'text', inputmode: 'numeric', autocomplete: 'off', value: printers.net.port
    })])
  ]);
}

function printersScreen() {
  var saved = printers.saved;
  var sub = saved
    ? ['Receipts print to ', node('b', null, saved.label || (saved.target ? labelFor(saved.target) : ''))]
    : 'No receipt printer chosen on this till yet';
  var body = [node('h2', null, 'Receipt printer')];
  if (printers.installed === null) {
    body.push(node('p', { 'class': 'muted' }, 'Looking for printers\u2026'));
  } else {
    var rows = [];
    for (var i = 0; i < printers.installed.length; i++) {
      var p = printers.installed[i] || {};
      var bits = [];
      if (p.port) bits.push(text(p.port));
      if (p['default']) bits.push(SYSTEM.defaultPrinter);
      if (p.shared) bits.push('on another PC');
      rows.push(printerRow('win:' + text(p.name), text(p.name), bits.join(' \u00b7 ')));
    }
    if (!printers.installed.length) rows.push(node('p', { 'class': 'muted' }, printers.installedError || SYSTEM.noPrinters));
    // A chosen printer the list does not hold (the list failed, or the
    // printer was removed from Windows) still gets its row, so the choice
    // stays visible and can be tested.
    var chosen = printers.choice && printers.choice.indexOf('win:') === 0 ? printers.choice.slice(4) : null;
    if (chosen !== null && !listed(chosen)) rows.push(printerRow(printers.choice, chosen, ''));
    rows.push(printerRow('network', 'Network printer', 'By IP address, port 9100', networkFields()));
    body.push(node('div', { 'class': 'rows' }, rows));
    body.push(node('button', { type: 'button', 'class': 'link', 'data-act': 'refresh-printers' }, 'Look again'));
  }
  var widths = [];
  for (var w = 0; w < WIDTHS.length; w++) {
    widths.push(radio('width', String(WIDTHS[w].w), String(printers.width), WIDTHS[w].label, WIDTHS[w].w + ' characters'));
  }
  var drawers = [];
  for (var d = 0; d < DRAWERS.length; d++) drawers.push(radio('drawer', DRAWERS[d].value, printers.drawer, DRAWERS[d].label));
  var target = targetFor();
  body.push(node('h2', null, 'Paper'), node('div', { 'class': 'chips' }, widths),
    node('h2', null, 'Cash drawer'), node('div', { 'class': 'chips' }, drawers),
    node('div', { 'class': 'btns' },
      button('Open the drawer', 'test-drawer', '', { disabled: !target || !!printers.busy || printers.drawer === 'none' })));
  return screen(head('Printers', sub), body, [note(), node('div', { 'class': 'btns spread' }, [
    button('Back', 'back'),
    node('div', { 'class': 'group' }, [
      saved ? button('Remove', 'forget') : null,
      button('Save', 'save', 'primary', { disabled: !target || !!printers.busy })
    ])
  ])]);
}

function screenContent() {
  switch (menu.screen) {
    case 'loading': return screen(null, node('p', { 'class': 'muted' }, 'Opening till settings\u2026'));
    case 'pin': return pinScreen();
    case 'menu': return menuScreen();
    case 'confirm': return confirmScreen();
    case 'update': return Updates.screen();
    case 'printers': return printersScreen();
    default: return null;
  }
}

// ------------------------------------------------------------------ focus

// What names a control across redraws: its action, its field, its radio
// choice. The panel itself has no name.
function controlKey(el) {
  if (!el || el === menu.panel || !el.getAttribute) return null;
  var act = el.getAttribute('data-act');
  if (act !== null) return 'act:' + act + ':' + (el.getAttribute('data-arg') || '');
  if (el.id) return '#' + el.id;
  if (el.type === 'radio') return 'radio:' + el.name + ':' + el.value;
  return el.className ? '.' + el.className : null;
}

function findControl(key) {
  var all = menu.panel.querySelectorAll('button, input, [tabindex]');
  for (var i = 0; i < all.length; i++) {
    if (controlKey(all[i]) === key) return all[i];
  }
  return null;
}

// Focuses el without scrolling; false when it cannot take the focus (it is
// disabled now, or gone).
function focusOn(el) {
  if (!el) return false;
  el.focus({ preventScroll: true });
  return menu.root.activeElement === el;
}

// The caret and selection of a text field, to give back to its new copy.
function caretOf(el) {
  if (!el || el.tagName !== 'INPUT' || el.type !== 'text') return null;
  return [el.selectionStart, el.selectionEnd, el.selectionDirection];
}

// Redraws the panel in full. On a new screen the focus goes to its first
// control marked autofocus, else to the panel. On a redraw of the same
// screen it goes back to the control that had it (its new copy), with the
// caret where it was and the body scrolled as it was; a control that is
// disabled for now (a test running) gets it back on a later redraw, and
// meanwhile the panel holds it, so keys keep coming to the menu.
function render() {
  if (!menu.host) return;
  var panel = menu.panel;
  var had = menu.root.activeElement;
  var keep = controlKey(had);
  var caret = caretOf(had);
  var oldBody = panel.querySelector('.body');
  var scrolled = oldBody ? oldBody.scrollTop : 0;
  while (panel.firstChild) panel.removeChild(panel.firstChild);
  put(panel, screenContent());
  var key = menu.screen + ':' + (menu.screen === 'confirm' && menu.confirm ? menu.confirm : '');
  if (key !== menu.shown) {
    menu.shown = key;
    menu.lostFocus = null;
    if (!focusOn(panel.querySelector('[autofocus]'))) focusOn(panel);
    return;
  }
  var body = panel.querySelector('.body');
  if (body) body.scrollTop = scrolled;
  if (!keep && had === panel && menu.lostFocus) keep = menu.lostFocus;
  if (!keep) {
    if (!menu.root.activeElement) focusOn(panel);
    return;
  }
  var again = findControl(keep);
  if (focusOn(again)) {
    menu.lostFocus = null;
    if (caret) again.setSelectionRange(caret[0], caret[1], caret[2]);
  } else {
    menu.lostFocus = keep;
    focusOn(panel);
  }
}

return Object.freeze({
  render: render,
  node: node,
  head: head,
  button: button,
  screen: screen
});
})();
