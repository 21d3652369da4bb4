// The printers screen of the Till settings menu: the choice rules, typing in
// the network fields, tests, save and remove, and every failure text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as h from './harness.mjs';

const skip = h.chromiumMissing;
let env;
let pages;
h.useBrowserPages((suite) => ({ env, pages } = suite));

const NONE_INSTALLED = 'No printers are installed on this PC. A USB printer needs its Windows driver installed first.';
const entry = (name, extra = {}) => ({ id: name, name, kind: 'windows', port: 'USB001', ...extra });
const settings = (receipt) => ({ version: 1, receipt, autostart: true });

// Opens the printers screen with the given installed list and saved printer.
async function openPrinters({ list = [], saved = null, ipc, cfg, viewport } = {}) {
  const t = await pages.open({ url: env.site + '/device', ipc, cfg, viewport });
  t.ipc.set('orv_list_printers', list);
  t.ipc.set('orv_get_settings', settings(saved));
  await t.page.evaluate(() => window.orvBridge.openAdmin());
  await h.waitText(t.page, 'Printers');
  await h.act(t.page, 'printers');
  await h.waitText(t.page, 'Look again');
  return t;
}

const state = (t) => h.inMenu(t.page, (root) => ({
  rows: [...root.querySelectorAll('.row')].map((r) => `${r.dataset.row}${r.classList.contains('sel') ? '*' : ''}` +
    `${r.querySelector('input[name=printer]').checked ? '(x)' : ''}`),
  width: (root.querySelector('input[name=width]:checked') || {}).value,
  drawer: (root.querySelector('input[name=drawer]:checked') || {}).value,
  host: (root.querySelector('#net-host') || {}).value,
  port: (root.querySelector('#net-port') || {}).value,
  sub: (root.querySelector('.sub') || {}).textContent,
}));
const message = (t) => h.inMenu(t.page, (root) => {
  const n = root.querySelector('[role=status]');
  return n ? `${n.classList.contains('ok') ? 'good' : 'problem'}: ${n.textContent}` : '';
});
const details = (t) => h.inMenu(t.page, (root) =>
  [...root.querySelectorAll('.row')].map((r) => [r.querySelector('.name').textContent,
    (r.querySelector('.detail') || {}).textContent || '']));

describe('choosing a printer', { skip }, () => {
  const cases = [
    ['nothing installed, nothing saved', [], null,
      { rows: ['network*(x)'], width: '48', drawer: 'pin2', host: '', port: '9100', sub: 'No receipt printer chosen on this till yet' }],
    ['several installed, one the Windows default', [entry('Kitchen'), entry('Bar', { default: true }), entry('Office', { default: true })], null,
      { rows: ['win:Kitchen', 'win:Bar*(x)', 'win:Office', 'network'], width: '48', drawer: 'pin2', host: '', port: '9100',
        sub: 'No receipt printer chosen on this till yet' }],
    ['several installed, no default', [entry('Kitchen'), entry('Bar')], null,
      { rows: ['win:Kitchen*(x)', 'win:Bar', 'network'], width: '48', drawer: 'pin2', host: '', port: '9100',
        sub: 'No receipt printer chosen on this till yet' }],
    ['a saved installed printer', [entry('Kitchen', { default: true }), entry('Bar')],
      { target: { kind: 'windows', name: 'Bar' }, label: 'Bar till', width: 32, drawer: 'none' },
      { rows: ['win:Kitchen', 'win:Bar*(x)', 'network'], width: '32', drawer: 'none', host: '', port: '9100',
        sub: 'Receipts print to Bar till' }],
    ['a saved installed printer that Windows no longer lists', [entry('Kitchen', { default: true })],
      { target: { kind: 'windows', name: 'Bar' }, label: 'Bar', width: 48, drawer: 'pin2' },
      { rows: ['win:Kitchen', 'win:Bar*(x)', 'network'], width: '48', drawer: 'pin2', host: '', port: '9100',
        sub: 'Receipts print to Bar' }],
    ['a saved network printer', [entry('Kitchen', { default: true })],
      { target: { kind: 'network', host: '192.168.1.80', port: 9101 }, label: '', width: 42, drawer: 'pin5' },
      { rows: ['win:Kitchen', 'network*(x)'], width: '42', drawer: 'pin5', host: '192.168.1.80', port: '9101',
        sub: 'Receipts print to Network printer 192.168.1.80' }],
  ];
  for (const [name, list, saved, want] of cases) {
    test(name, async () => {
      const t = await openPrinters({ list, saved });
      try {
        assert.deepEqual(await state(t), want);
        assert.equal((await h.panelText(t.page)).includes(NONE_INSTALLED), list.length === 0);
        if (name.startsWith('a saved network')) await h.shot(t.page, 'menu-printers');
      } finally {
        await t.close();
      }
    });
  }

  test('installed rows show port, default and shared parts; names with markup stay text', async () => {
    const list = [
      entry('<img src=x onerror="window.hacked=1">Receipt', { port: 'USB001', default: true }),
      entry('\\\\SERVER\\Bar', { port: 'Ne01:', shared: true }),
      entry('No port', { port: null }),
    ];
    const t = await openPrinters({ list });
    try {
      assert.deepEqual(await details(t), [
        ['<img src=x onerror="window.hacked=1">Receipt', 'USB001 \u00b7 Windows default'],
        ['\\\\SERVER\\Bar', 'Ne01: \u00b7 on another PC'],
        ['No port', ''],
        ['Network printer', 'By IP address, port 9100'],
      ]);
      assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('img').length), 0);
      assert.equal(await t.page.evaluate(() => window.hacked), undefined);
      // The odd name still round-trips as the target of a test page.
      t.ipc.set('orv_test_print', { ok: true });
      await h.act(t.page, 'test', 'win:\\\\SERVER\\Bar');
      await h.waitFor('the test', async () => t.ipc.of('orv_test_print').length === 1);
      assert.deepEqual(t.ipc.of('orv_test_print')[0].args.target, { kind: 'windows', name: '\\\\SERVER\\Bar' });
    } finally {
      await t.close();
    }
  });

  test('on Linux the rows are CUPS queues: the default and an empty list say so without naming Windows', async () => {
    const queue = { id: 'Receipt', name: 'Receipt', kind: 'windows', port: 'usb://EPSON/TM-T20II', default: true };
    const t = await openPrinters({ list: [queue], cfg: { platform: 'linux' } });
    try {
      assert.deepEqual(await details(t), [
        ['Receipt', 'usb://EPSON/TM-T20II \u00b7 Default printer'],
        ['Network printer', 'By IP address, port 9100'],
      ]);
      t.ipc.set('orv_test_print', { ok: false, error: 'spooler', detail: 'CUPS refused the request: Forbidden' });
      await h.act(t.page, 'test', 'win:Receipt');
      await h.waitFor('the failure', async () =>
        (await message(t)) === "problem: CUPS couldn't print. CUPS refused the request: Forbidden");
      assert.deepEqual(t.ipc.of('orv_test_print')[0].args.target, { kind: 'windows', name: 'Receipt' });
      t.ipc.set('orv_list_printers', []);
      await h.act(t.page, 'refresh-printers');
      await h.waitText(t.page, "No printers are set up on this computer. Add the receipt printer in the system's " +
        'printer settings (CUPS) first.');
    } finally {
      await t.close();
    }
  });

  test('while the list is read only "Looking for printers…" shows, without the network row', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const held = t.ipc.hold('orv_list_printers');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'Printers');
      await h.act(t.page, 'printers');
      await h.waitText(t.page, 'Looking for printers\u2026');
      const section = await h.inMenu(t.page, (root) => [root.querySelectorAll('.row').length,
        !!root.querySelector('[data-act=refresh-printers]'), root.querySelector('[data-act=save]').disabled]);
      assert.deepEqual(section, [0, false, true]);
      await h.shot(t.page, 'menu-printers-looking');
      (await held.next()).resolve([entry('Bar')]);
      await h.waitText(t.page, 'Look again');
      assert.deepEqual((await state(t)).rows, ['win:Bar*(x)', 'network']);
      // Both reads went out together.
      assert.deepEqual(t.ipc.calls.slice(-2).map((c) => c.cmd).sort(), ['orv_get_settings', 'orv_list_printers']);
    } finally {
      await t.close();
    }
  });

  // A failed list reads like an empty one, so nothing saved selects the
  // network row; a saved printer that cannot be read leaves the choice alone.
  const failures = [
    ['the list', 'orv_list_printers', 'EnumPrintersW failed (1722)', ['network*(x)']],
    ['the saved printer', 'orv_get_settings', 'This page can\'t use the till bridge', ['network']],
  ];
  for (const [name, cmd, text, rows] of failures) {
    test(`${name} cannot be read: the error in place of the rows, the network row stays`, async () => {
      const t = await pages.open({ url: env.site + '/device' });
      try {
        t.ipc.set('orv_list_printers', [entry('Bar')]);
        t.ipc.fail(cmd, `${text} <b>`);
        await t.page.evaluate(() => window.orvBridge.openAdmin());
        await h.waitText(t.page, 'Printers');
        await h.act(t.page, 'printers');
        await h.waitText(t.page, 'Look again');
        const txt = await h.panelText(t.page);
        assert.ok(txt.includes(`${text} <b>`), txt);
        assert.ok(!txt.includes(NONE_INSTALLED));
        assert.deepEqual((await state(t)).rows, rows);
      } finally {
        await t.close();
      }
    });
  }

  // Installed printers may not be listable at all (Linux has no spooler, a
  // Windows spooler may be stopped): the saved printer must still show.
  const UNLISTED = 'Installed printers only work on Windows';
  const unlisted = [
    ['a saved network printer', { target: { kind: 'network', host: '192.168.1.80', port: 9101 }, label: '', width: 42, drawer: 'pin5' },
      { rows: ['network*(x)'], width: '42', drawer: 'pin5', host: '192.168.1.80', port: '9101',
        sub: 'Receipts print to Network printer 192.168.1.80' },
      ['network', { kind: 'network', host: '192.168.1.80', port: 9101 }]],
    ['a saved installed printer', { target: { kind: 'windows', name: 'Bar' }, label: 'Bar till', width: 32, drawer: 'none' },
      { rows: ['win:Bar*(x)', 'network'], width: '32', drawer: 'none', host: '', port: '9100', sub: 'Receipts print to Bar till' },
      ['win:Bar', { kind: 'windows', name: 'Bar' }]],
    ['nothing saved', null,
      { rows: ['network*(x)'], width: '48', drawer: 'pin2', host: '', port: '9100', sub: 'No receipt printer chosen on this till yet' },
      null],
  ];
  for (const [name, saved, want, row] of unlisted) {
    test(`the list cannot be read, ${name}: the saved choice is shown and can be tested and removed`, async () => {
      const t = await pages.open({ url: env.site + '/device' });
      try {
        t.ipc.fail('orv_list_printers', UNLISTED);
        t.ipc.set('orv_get_settings', settings(saved));
        t.ipc.set('orv_test_print', { ok: true });
        t.ipc.set('orv_save_receipt_printer', () => settings(null));
        await t.page.evaluate(() => window.orvBridge.openAdmin());
        await h.waitText(t.page, 'Printers');
        await h.act(t.page, 'printers');
        await h.waitText(t.page, 'Look again');
        assert.deepEqual(await state(t), want);
        // The failure reads where the installed printers would be, and nowhere else.
        const texts = await h.inMenu(t.page, (root) => [...root.querySelectorAll('.rows > p')].map((p) => p.textContent));
        assert.deepEqual(texts, [UNLISTED]);
        assert.equal(await message(t), '');
        assert.equal(await h.isDisabled(t.page, '[data-act=save]'), false);
        assert.equal(await h.inMenu(t.page, (root) => !!root.querySelector('[data-act=forget]')), !!saved);
        if (!row) return;
        await h.act(t.page, 'test', row[0]);
        await h.waitFor('the test', async () => /Test page sent/.test(await message(t)));
        assert.deepEqual(t.ipc.of('orv_test_print')[0].args.target, row[1]);
        await h.act(t.page, 'forget');
        await h.waitFor('removed', async () => /no longer/.test(await message(t)));
        assert.equal((await state(t)).sub, 'No receipt printer chosen on this till yet');
      } finally {
        await t.close();
      }
    });
  }

  test('a slow list does not hold back the saved printer', async () => {
    const saved = { target: { kind: 'network', host: '10.0.0.7', port: 9100 }, label: 'Kitchen', width: 48, drawer: 'pin2' };
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const held = t.ipc.hold('orv_list_printers');
      t.ipc.set('orv_get_settings', settings(saved));
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'Printers');
      await h.act(t.page, 'printers');
      await h.waitFor('the saved printer', async () => (await state(t)).sub === 'Receipts print to Kitchen');
      assert.ok((await h.panelText(t.page)).includes('Looking for printers\u2026'));
      assert.equal(await h.inMenu(t.page, (root) => !!root.querySelector('[data-act=forget]')), true);
      (await held.next()).reject('The spooler is not running');
      await h.waitText(t.page, 'The spooler is not running');
      assert.deepEqual((await state(t)).rows, ['network*(x)']);
    } finally {
      await t.close();
    }
  });

  test('the bridge missing while looking shows the error message text', async () => {
    const t = await openPrinters({ list: [entry('Bar')] });
    try {
      await t.page.evaluate(() => { window.__ORV_IPC__ = undefined; });
      await h.act(t.page, 'refresh-printers');
      await h.waitText(t.page, 'The app bridge is not ready');
      assert.ok(!(await h.panelText(t.page)).includes('Error: '));
    } finally {
      await t.close();
    }
  });

  test('"Look again" resets an unsaved choice, paper and drawer to the saved printer', async () => {
    const saved = { target: { kind: 'windows', name: 'Bar' }, label: 'Bar', width: 42, drawer: 'pin5' };
    const t = await openPrinters({ list: [entry('Kitchen', { default: true }), entry('Bar')], saved });
    try {
      for (const sel of ['input[name=printer][value="win:Kitchen"]', 'input[name=width][value="32"]',
        'input[name=drawer][value=none]']) {
        await (await h.menuElement(t.page, sel)).click();
      }
      assert.deepEqual(await state(t), { rows: ['win:Kitchen*(x)', 'win:Bar', 'network'], width: '32', drawer: 'none',
        host: '', port: '9100', sub: 'Receipts print to Bar' });
      await h.act(t.page, 'refresh-printers');
      await h.waitFor('the saved choice', async () => (await state(t)).width === '42');
      assert.deepEqual(await state(t), { rows: ['win:Kitchen', 'win:Bar*(x)', 'network'], width: '42', drawer: 'pin5',
        host: '', port: '9100', sub: 'Receipts print to Bar' });
    } finally {
      await t.close();
    }
  });

  test('choices survive closing and reopening the menu on the same page', async () => {
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar')] });
    try {
      await (await h.menuElement(t.page, 'input[name=width][value="32"]')).click();
      await h.act(t.page, 'close');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'Reload the till');
      await h.act(t.page, 'printers');
      await h.waitText(t.page, 'Look again');
      assert.equal((await state(t)).width, '32');
    } finally {
      await t.close();
    }
  });
});

describe('network fields', { skip }, () => {
  test('typing selects the network row without a redraw and keeps the caret', async () => {
    const t = await openPrinters({ list: [entry('Kitchen', { default: true })] });
    try {
      await h.inMenu(t.page, (root) => { root.querySelector('.rows').dataset.mark = 'kept'; });
      const host = await h.menuElement(t.page, '#net-host');
      await host.click();
      const typed = '192.168.1.77';
      for (let i = 0; i < typed.length; i++) {
        await t.page.keyboard.type(typed[i]);
        const at = await h.inMenu(t.page, (root) => {
          const a = root.activeElement;
          return [a && a.id, a && a.selectionStart, root.querySelector('.rows').dataset.mark];
        });
        assert.deepEqual(at, ['net-host', i + 1, 'kept']);
      }
      assert.deepEqual((await state(t)).rows, ['win:Kitchen', 'network*(x)']);
      // The caret stays where it is put, also in the middle of the text.
      await t.page.keyboard.press('ArrowLeft');
      await t.page.keyboard.press('ArrowLeft');
      await t.page.keyboard.type('0');
      assert.deepEqual(await h.inMenu(t.page, (root) => [root.activeElement.value, root.activeElement.selectionStart]),
        ['192.168.1.077', 11]);
      // Tabbing to the port field does not redraw either.
      await t.page.keyboard.press('Tab');
      await t.page.keyboard.press('End');
      await t.page.keyboard.press('Backspace');
      await t.page.keyboard.type('2');
      assert.deepEqual(await h.inMenu(t.page, (root) => [root.activeElement.id, root.activeElement.value,
        root.querySelector('.rows').dataset.mark]), ['net-port', '9102', 'kept']);
    } finally {
      await t.close();
    }
  });

  test('leaving a field for a button does not swallow the click', async () => {
    const t = await openPrinters({ list: [] });
    try {
      t.ipc.set('orv_save_receipt_printer', (args) => settings(args.receipt));
      await (await h.menuElement(t.page, '#net-host')).fill('192.168.1.60');
      await (await h.menuElement(t.page, '#net-host')).focus();
      await h.act(t.page, 'save');
      await h.waitFor('the save', async () => t.ipc.of('orv_save_receipt_printer').length === 1);
    } finally {
      await t.close();
    }
  });

  const targets = [
    ['a trimmed host and a plain port', '  192.168.1.50\t', '9101', { kind: 'network', host: '192.168.1.50', port: 9101 }],
    ['a port of letters only', '10.0.0.9', 'abc', { kind: 'network', host: '10.0.0.9', port: 9100 }],
    ['an empty port', '10.0.0.9', '', { kind: 'network', host: '10.0.0.9', port: 9100 }],
    ['a port with leading digits', '10.0.0.9', ' 9105x', { kind: 'network', host: '10.0.0.9', port: 9105 }],
    ['a signed port', '10.0.0.9', '+9103', { kind: 'network', host: '10.0.0.9', port: 9103 }],
  ];
  for (const [name, host, port, want] of targets) {
    test(`${name}: tests and saves that target`, async () => {
      const t = await openPrinters({ list: [entry('Kitchen')] });
      try {
        t.ipc.set('orv_test_print', { ok: true });
        t.ipc.set('orv_save_receipt_printer', (args) => settings(args.receipt));
        await (await h.menuElement(t.page, '#net-host')).fill(host);
        await (await h.menuElement(t.page, '#net-port')).fill(port);
        await h.act(t.page, 'test', 'network');
        await h.waitFor('the test', async () => /Test page sent/.test(await message(t)));
        await h.act(t.page, 'save');
        await h.waitFor('the save', async () => /Saved/.test(await message(t)));
        assert.deepEqual(t.ipc.of('orv_test_print')[0].args.target, want);
        assert.deepEqual(t.ipc.of('orv_save_receipt_printer')[0].args,
          { receipt: { target: want, label: `Network printer ${want.host}`, width: 48, drawer: 'pin2' } });
      } finally {
        await t.close();
      }
    });
  }
});

describe('tests, save and remove', { skip }, () => {
  test('a test page: busy state, arguments, and the good news', async () => {
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar', { default: true })] });
    try {
      await (await h.menuElement(t.page, 'input[name=width][value="42"]')).click();
      const held = t.ipc.hold('orv_test_print');
      await h.act(t.page, 'test', 'win:Kitchen');
      await h.waitFor('busy', async () => /Printing a test page/.test(await message(t)));
      assert.equal(await message(t), 'good: Printing a test page\u2026');
      const busy = await h.inMenu(t.page, (root) => ({
        labels: [...root.querySelectorAll('[data-act=test]')].map((b) => `${b.textContent}:${b.disabled}`),
        drawer: root.querySelector('[data-act=test-drawer]').disabled,
        save: root.querySelector('[data-act=save]').disabled,
      }));
      assert.deepEqual(busy, { labels: ['Printing\u2026:true', 'Test:true', 'Test:true'], drawer: true, save: true });
      await h.shot(t.page, 'menu-printers-busy');
      const call = await held.next();
      const args = t.ipc.of('orv_test_print')[0].args;
      assert.deepEqual(args.target, { kind: 'windows', name: 'Kitchen' });
      assert.equal(args.width, 42);
      assert.match(args.stamp, /^\d{2}\/\d{2}\/\d{4}, \d{2}:\d{2}$/);
      call.resolve({ ok: true });
      await h.waitFor('done', async () => /Test page sent/.test(await message(t)));
      assert.equal(await message(t), 'good: Test page sent. Check the ruler fits on one line.');
      assert.deepEqual(await h.inMenu(t.page, (root) => [...root.querySelectorAll('[data-act=test]')]
        .map((b) => `${b.textContent}:${b.disabled}`)), ['Test:false', 'Test:false', 'Test:false']);
      // The test used the row, not the choice.
      assert.deepEqual((await state(t)).rows, ['win:Kitchen', 'win:Bar*(x)', 'network']);
    } finally {
      await t.close();
    }
  });

  const ERRORS = [
    ['not_found', "That printer isn't installed on this PC"],
    ['offline', "The printer isn't answering"],
    ['timeout', "The printer didn't answer in time"],
    ['not_allowed', 'Use a local IP address (192.168.x.x, 10.x.x.x or 172.16-31.x.x) and port 9100-9109'],
    ['too_large', 'That print is too large'],
    ['bad_data', 'The print data was not valid'],
    ['driver', "This printer's driver doesn't accept receipt data"],
    ['spooler', "Windows couldn't print"],
    ['unsupported', 'Installed printers only work on Windows'],
    ['bridge', "The app couldn't send it"],
    ['io', "Couldn't reach the printer"],
  ];
  test('every failure code of a test page reads as its text with a differing detail after it', async () => {
    const t = await openPrinters({ list: [entry('Kitchen')] });
    try {
      const replies = [
        ...ERRORS.map(([code, text]) => [{ ok: false, error: code, detail: 'Detail <b>x</b>' }, `${text}. Detail <b>x</b>`]),
        [{ ok: false, error: 'not_found', detail: "That printer isn't installed on this PC" }, "That printer isn't installed on this PC"],
        [{ ok: false, error: 'offline', detail: '' }, "The printer isn't answering"],
        [{ ok: false, error: 'offline' }, "The printer isn't answering"],
        [{ ok: false, error: 'paper_out', detail: 'Out of paper' }, 'It did not print. Out of paper'],
        [{ ok: false, error: 'constructor', detail: 'x' }, 'It did not print. x'],
        [{ ok: false }, 'It did not print'],
        [{ ok: false, detail: 'It did not print' }, 'It did not print'],
        [null, "The app couldn't send it. No reply"],
        [new h.IpcRejection('invalid args `target` for command `orv_test_print`: missing field `name`'),
          "The app couldn't send it. invalid args `target` for command `orv_test_print`: missing field `name`"],
      ];
      for (const [reply, shown] of replies) {
        t.ipc.set('orv_test_print', () => { if (reply instanceof h.IpcRejection) throw reply; return reply; });
        await h.act(t.page, 'test', 'win:Kitchen');
        await h.waitFor(shown, async () => (await message(t)) === `problem: ${shown}`);
        assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('.note b').length), 0);
      }
    } finally {
      await t.close();
    }
  });

  const drawers = [
    ['Pin 2 (most drawers)', 'pin2', 0],
    ['Pin 5', 'pin5', 1],
  ];
  for (const [label, value, pin] of drawers) {
    test(`"Open the drawer" with ${label} sends pin ${pin}`, async () => {
      const t = await openPrinters({ list: [entry('Bar', { default: true })] });
      try {
        await (await h.menuElement(t.page, `input[name=drawer][value=${value}]`)).click();
        const held = t.ipc.hold('orv_open_drawer');
        await h.act(t.page, 'test-drawer');
        await h.waitFor('busy', async () => (await message(t)) === 'good: Opening the drawer\u2026');
        (await held.next()).resolve({ ok: false, error: 'offline', detail: 'No answer from 192.168.1.9:9100' });
        await h.waitFor('failure', async () =>
          (await message(t)) === "problem: The printer isn't answering. No answer from 192.168.1.9:9100");
        t.ipc.set('orv_open_drawer', { ok: true });
        await h.act(t.page, 'test-drawer');
        await h.waitFor('done', async () => (await message(t)) === 'good: Drawer signal sent.');
        assert.deepEqual(t.ipc.of('orv_open_drawer').map((c) => c.args),
          [{ target: { kind: 'windows', name: 'Bar' }, pin }, { target: { kind: 'windows', name: 'Bar' }, pin }]);
      } finally {
        await t.close();
      }
    });
  }

  test('"Open the drawer" is disabled with "No drawer" and without a target', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      t.ipc.fail('orv_get_settings', 'no settings');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'Printers');
      await h.act(t.page, 'printers');
      await h.waitText(t.page, 'Look again');
      // An unread saved printer leaves no choice: nothing to test or save yet.
      assert.deepEqual([await h.isDisabled(t.page, '[data-act=test-drawer]'), await h.isDisabled(t.page, '[data-act=save]')],
        [true, true]);
      await (await h.menuElement(t.page, '#net-host')).fill('192.168.1.9');
      assert.deepEqual([await h.isDisabled(t.page, '[data-act=test-drawer]'), await h.isDisabled(t.page, '[data-act=save]')],
        [false, false]);
      await (await h.menuElement(t.page, 'input[name=drawer][value=none]')).click();
      assert.equal(await h.isDisabled(t.page, '[data-act=test-drawer]'), true);
      assert.equal(await h.isDisabled(t.page, '[data-act=save]'), false);
    } finally {
      await t.close();
    }
  });

  test('save: the record sent, the header, the good news and the page event', async () => {
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar', { default: true })] });
    try {
      await t.page.evaluate(() => {
        window.changes = [];
        window.addEventListener('orv-printers-changed', (e) => {
          window.changes.push([e.constructor.name, e.detail]);
        });
      });
      await (await h.menuElement(t.page, 'input[name=drawer][value=pin5]')).click();
      await (await h.menuElement(t.page, 'input[name=width][value="32"]')).click();
      t.ipc.set('orv_save_receipt_printer', (args) => settings({ ...args.receipt, label: 'Bar (stored)' }));
      await h.act(t.page, 'save');
      await h.waitFor('saved', async () => /Saved/.test(await message(t)));
      assert.equal(await message(t), 'good: Saved. Receipts from this till now print to Bar.');
      assert.deepEqual(t.ipc.of('orv_save_receipt_printer')[0].args,
        { receipt: { target: { kind: 'windows', name: 'Bar' }, label: 'Bar', width: 32, drawer: 'pin5' } });
      assert.equal((await state(t)).sub, 'Receipts print to Bar (stored)');
      assert.deepEqual(await t.page.evaluate(() => window.changes), [['CustomEvent', null]]);
      assert.ok((await h.panelText(t.page)).includes('Remove'));
      await h.shot(t.page, 'menu-printers-saved');
    } finally {
      await t.close();
    }
  });

  test('a failed save shows the error and keeps the saved printer', async () => {
    const saved = { target: { kind: 'windows', name: 'Bar' }, label: 'Bar', width: 48, drawer: 'pin2' };
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar')], saved });
    try {
      await t.page.evaluate(() => { window.changes = 0; window.addEventListener('orv-printers-changed', () => { window.changes += 1; }); });
      await (await h.menuElement(t.page, 'input[name=printer][value="win:Kitchen"]')).click();
      t.ipc.fail('orv_save_receipt_printer', 'The settings file could not be written <i>');
      await h.act(t.page, 'save');
      await h.waitFor('failure', async () => (await message(t)) === 'problem: The settings file could not be written <i>');
      assert.equal((await state(t)).sub, 'Receipts print to Bar');
      t.ipc.fail('orv_save_receipt_printer', 'Still locked');
      await h.act(t.page, 'forget');
      await h.waitFor('failure', async () => (await message(t)) === 'problem: Still locked');
      assert.equal((await state(t)).sub, 'Receipts print to Bar');
      assert.equal(await t.page.evaluate(() => window.changes), 0);
    } finally {
      await t.close();
    }
  });

  test('remove: null sent, the saved printer forgotten, the page told', async () => {
    const saved = { target: { kind: 'network', host: '192.168.1.80', port: 9100 }, label: 'Network printer 192.168.1.80', width: 48, drawer: 'pin2' };
    const t = await openPrinters({ list: [], saved });
    try {
      await t.page.evaluate(() => { window.changes = 0; window.addEventListener('orv-printers-changed', () => { window.changes += 1; }); });
      t.ipc.set('orv_save_receipt_printer', () => { t.ipc.set('orv_get_settings', settings(null)); return settings(null); });
      await h.act(t.page, 'forget');
      await h.waitFor('removed', async () => /no longer/.test(await message(t)));
      assert.equal(await message(t), 'good: This till no longer has its own receipt printer.');
      assert.deepEqual(t.ipc.of('orv_save_receipt_printer')[0].args, { receipt: null });
      assert.equal((await state(t)).sub, 'No receipt printer chosen on this till yet');
      assert.equal(await t.page.evaluate(() => window.changes), 1);
      assert.ok(!(await h.panelText(t.page)).includes('Remove'));
      // The page hears of it and reads the printer again.
      assert.equal(await t.page.evaluate(() => window.orvBridge.receiptPrinter()), null);
    } finally {
      await t.close();
    }
  });

  test('the paper and drawer chips: labels, small print and selection', async () => {
    const t = await openPrinters({ list: [] });
    try {
      const chips = await h.inMenu(t.page, (root) => [...root.querySelectorAll('.chip')].map((c) =>
        `${c.querySelector('input').name}=${c.querySelector('input').value}|${c.innerText.replace(/\s+/g, ' ')}` +
        `${c.classList.contains('sel') ? '*' : ''}`));
      assert.deepEqual(chips, [
        'width=48|80 mm 48 characters*', 'width=42|80 mm, small font 42 characters', 'width=32|58 mm 32 characters',
        'drawer=none|No drawer', 'drawer=pin2|Pin 2 (most drawers)*', 'drawer=pin5|Pin 5',
      ]);
      const look = await h.inMenu(t.page, (root) => {
        const cs = (sel) => getComputedStyle(root.querySelector(sel));
        return [cs('.chip.sel').backgroundColor, cs('.chip.sel').borderTopColor, cs('.row.sel').borderTopColor,
          cs('#net-host').width, cs('#net-port').width, cs('[data-act=save]').backgroundColor, cs('[data-act=save]').color];
      });
      assert.deepEqual(look, ['rgb(233, 243, 239)', 'rgb(47, 111, 94)', 'rgb(47, 111, 94)', '150px', '72px',
        'rgb(35, 32, 27)', 'rgb(250, 247, 241)']);
    } finally {
      await t.close();
    }
  });
});

// The control that has the focus in the menu, named as a user would find it.
const focused = (t) => h.inMenu(t.page, (root) => {
  const a = root.activeElement;
  if (!a) return null;
  if (a.getAttribute('data-act')) return `${a.getAttribute('data-act')}:${a.getAttribute('data-arg') || ''}`;
  return a.id ? '#' + a.id : a.type === 'radio' ? `radio:${a.name}:${a.value}` : '.' + a.className;
});

async function tabTo(t, name) {
  for (let i = 0; i < 30 && (await focused(t)) !== name; i++) await t.page.keyboard.press('Tab');
  assert.equal(await focused(t), name);
}

describe('the printers screen from the keyboard', { skip }, () => {
  test('arrow keys move the choice through the rows, the paper and the drawer, and the focus stays on the choice', async () => {
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar', { default: true }), entry('Office')] });
    try {
      await tabTo(t, 'radio:printer:win:Bar');
      const steps = [
        ['ArrowDown', 'radio:printer:win:Office', ['win:Kitchen', 'win:Bar', 'win:Office*(x)', 'network']],
        ['ArrowDown', 'radio:printer:network', ['win:Kitchen', 'win:Bar', 'win:Office', 'network*(x)']],
        ['ArrowUp', 'radio:printer:win:Office', ['win:Kitchen', 'win:Bar', 'win:Office*(x)', 'network']],
      ];
      for (const [key, to, rows] of steps) {
        await t.page.keyboard.press(key);
        await h.waitFor(to, async () => (await state(t)).rows.join() === rows.join());
        assert.equal(await focused(t), to);
      }
      await tabTo(t, 'radio:width:48');
      for (const [key, width] of [['ArrowRight', '42'], ['ArrowRight', '32'], ['ArrowLeft', '42']]) {
        await t.page.keyboard.press(key);
        await h.waitFor(width, async () => (await state(t)).width === width);
        assert.equal(await focused(t), `radio:width:${width}`);
      }
      await t.page.keyboard.press('Tab');
      assert.equal(await focused(t), 'radio:drawer:pin2');
      await t.page.keyboard.press('ArrowRight');
      await h.waitFor('pin 5', async () => (await state(t)).drawer === 'pin5');
      assert.equal(await focused(t), 'radio:drawer:pin5');
    } finally {
      await t.close();
    }
  });

  test('a test started from the keyboard gives the focus back to its button when it ends', async () => {
    const t = await openPrinters({ list: [entry('Kitchen'), entry('Bar', { default: true })] });
    try {
      const held = t.ipc.hold('orv_test_print');
      await tabTo(t, 'test:win:Bar');
      await t.page.keyboard.press('Enter');
      await h.waitFor('busy', async () => /Printing a test page/.test(await message(t)));
      // The button is disabled while the test runs; the menu keeps the keys.
      assert.equal(await focused(t), '.panel');
      (await held.next()).resolve({ ok: true });
      await h.waitFor('done', async () => /Test page sent/.test(await message(t)));
      assert.equal(await focused(t), 'test:win:Bar');
      await t.page.keyboard.press('Enter');
      (await held.next()).resolve({ ok: false, error: 'offline' });
      await h.waitFor('the failure', async () => (await message(t)) === "problem: The printer isn't answering");
      assert.equal(await focused(t), 'test:win:Bar');
      assert.deepEqual(t.ipc.of('orv_test_print').map((c) => c.args.target.name), ['Bar', 'Bar']);
    } finally {
      await t.close();
    }
  });

  test('a redraw while an address is typed keeps the field, the text and the caret', async () => {
    const t = await openPrinters({ list: [entry('Kitchen')] });
    try {
      const held = t.ipc.hold('orv_test_print');
      await h.act(t.page, 'test', 'win:Kitchen');
      await (await h.menuElement(t.page, '#net-host')).click();
      await t.page.keyboard.type('192.168.1.9');
      await t.page.keyboard.press('ArrowLeft');
      await t.page.keyboard.press('ArrowLeft');
      (await held.next()).resolve({ ok: true });
      await h.waitFor('done', async () => /Test page sent/.test(await message(t)));
      const caret = () => h.inMenu(t.page, (root) => [root.activeElement && root.activeElement.id,
        root.activeElement && root.activeElement.value, root.activeElement && root.activeElement.selectionStart]);
      assert.deepEqual(await caret(), ['net-host', '192.168.1.9', 9]);
      await t.page.keyboard.type('0');
      assert.deepEqual(await caret(), ['net-host', '192.168.10.9', 10]);
    } finally {
      await t.close();
    }
  });
});

describe('the printers screen on a 768-pixel-high screen', { skip }, () => {
  // Whether the user sees the element: inside the window, and what the
  // screen shows at its middle is the element itself, not something over it
  // or nothing because a scrolling box cut it off.
  const seen = (t, selector) => h.inMenu(t.page, (root, sel) => {
    const el = root.querySelector(sel);
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const hit = y >= 0 && y < innerHeight && x >= 0 && x < innerWidth ? root.elementFromPoint(x, y) : null;
    return !!hit && el.contains(hit) && r.bottom <= innerHeight;
  }, selector);
  const actions = ['[data-act=back]', '[data-act=forget]', '[data-act=save]', '[role=status]'];
  const list = ['Kitchen', 'Bar', 'Office', 'Terrace'].map((name, i) => entry(name, { default: i === 1 }));
  const saved = { target: { kind: 'network', host: '192.168.1.80', port: 9100 }, label: '', width: 48, drawer: 'pin2' };

  for (const [width, height] of [[1366, 768], [1024, 768]]) {
    test(`at ${width}\u00d7${height} Back, Remove, Save and the message stay in view while the rest scrolls`, async () => {
      const t = await openPrinters({ list, saved, viewport: { width, height } });
      try {
        t.ipc.set('orv_test_print', { ok: true });
        await h.act(t.page, 'test', 'win:Kitchen');
        await h.waitFor('the test', async () => /Test page sent/.test(await message(t)));
        for (const sel of actions) assert.equal(await seen(t, sel), true, `${sel} is out of view`);
        if (width === 1024) await h.shot(t.page, 'menu-printers-1024x768');
        // The drawer choices further down are reached by scrolling the
        // screen's body; choosing one redraws it where it was.
        const pin5 = 'input[name=drawer][value=pin5]';
        assert.equal(await seen(t, pin5), false);
        await h.inMenu(t.page, (root, sel) => root.querySelector(sel).scrollIntoView({ block: 'end' }), pin5);
        const before = await (await h.menuElement(t.page, pin5)).boundingBox();
        await t.page.mouse.click(before.x + before.width / 2, before.y + before.height / 2);
        await h.waitFor('pin 5', async () => (await state(t)).drawer === 'pin5');
        const after = await (await h.menuElement(t.page, pin5)).boundingBox();
        assert.ok(Math.abs(after.y - before.y) < 1, `the chip moved from ${before.y} to ${after.y}`);
        assert.equal(await seen(t, pin5), true);
        for (const sel of actions.slice(0, 3)) assert.equal(await seen(t, sel), true, `${sel} is out of view`);
      } finally {
        await t.close();
      }
    });
  }
});
