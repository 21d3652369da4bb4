// The page shell script: what it publishes, where, the bridge's calls and
// replies, the sign-in redirect and the three ways to open the menu.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as h from './harness.mjs';

// The test page's own log of the events that reached it (harness.mjs).
/* global pageLog */

const skip = h.chromiumMissing;
let env;
let pages;
h.useBrowserPages((suite) => ({ env, pages } = suite));

// Listeners the page's window holds, as the browser's debugger reports them.
async function windowListeners(page) {
  const cdp = await page.context().newCDPSession(page);
  const { result } = await cdp.send('Runtime.evaluate', { expression: 'window' });
  const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
  await cdp.detach();
  return listeners.map((l) => `${l.type}:${l.useCapture ? 'capture' : 'bubble'}`).sort();
}

// The till site test pages' own: a keydown capture and a pointerdown listener.
const PAGE_LISTENERS = ['keydown:capture', 'pointerdown:bubble'];
const OWN_LISTENERS = ['keydown:capture', 'keypress:capture', 'keyup:capture', 'pointercancel:capture',
  'pointerdown:capture', 'pointermove:capture', 'pointerup:capture'];
const SHELL_LISTENERS = [...PAGE_LISTENERS, ...OWN_LISTENERS].sort();

describe('shell facts and bridge', { skip }, () => {
  for (const where of ['site', 'local']) {
    test(`on the ${where} origin both records are published, frozen and fixed`, async () => {
      const t = await pages.open({ url: env[where] + '/device' });
      try {
        const got = await t.page.evaluate(() => {
          const d = (name) => {
            const p = Object.getOwnPropertyDescriptor(window, name);
            return { writable: p.writable, enumerable: p.enumerable, configurable: p.configurable };
          };
          return {
            shell: { ...window.__orvShell },
            shellFrozen: Object.isFrozen(window.__orvShell),
            bridgeFrozen: Object.isFrozen(window.orvBridge),
            shellProp: d('__orvShell'),
            bridgeProp: d('orvBridge'),
            members: Object.keys(window.orvBridge).sort(),
            version: window.orvBridge.version,
            platform: window.orvBridge.platform,
          };
        });
        assert.deepEqual(got.shell, { origin: env.site, version: '0.1.0', platform: 'windows',
          isLocal: where === 'local', isSite: where === 'site' });
        assert.equal(got.shellFrozen, true);
        assert.equal(got.bridgeFrozen, true);
        const fixed = { writable: false, enumerable: false, configurable: false };
        assert.deepEqual(got.shellProp, fixed);
        assert.deepEqual(got.bridgeProp, fixed);
        assert.deepEqual(got.members, ['info', 'listPrinters', 'openAdmin', 'openDrawer', 'platform',
          'print', 'receiptPrinter', 'status', 'version']);
        assert.equal(got.version, 2);
        assert.equal(got.platform, 'windows');
        assert.deepEqual(await windowListeners(t.page), where === 'site' ? SHELL_LISTENERS : OWN_LISTENERS);
      } finally {
        await t.close();
      }
    });
  }

  test('the script defines nothing on window but the two records', async () => {
    const probe = `window.__namesBefore = Object.getOwnPropertyNames(window);`;
    const t = await pages.open({ url: env.site + '/device', before: probe });
    try {
      const added = await t.page.evaluate(() => Object.getOwnPropertyNames(window)
        .filter((n) => !window.__namesBefore.includes(n) && n !== '__namesBefore' && n !== '__ORV_IPC__'
          && n !== 'pageLog'));
      assert.deepEqual(added.sort(), ['__orvShell', 'orvBridge']);
    } finally {
      await t.close();
    }
  });

  const otherOrigins = [
    ['another port', (e) => ({ url: e.foreign + '/device' })],
    ['the site host under another scheme', (e) => ({ url: e.site + '/device', cfg: { origin: e.site.replace('http:', 'https:') } })],
    ['the site host with different letter case', (e) => ({ url: e.site.replace('127.0.0.1', 'localhost') + '/device',
      cfg: { origin: e.site.replace('127.0.0.1', 'LOCALHOST') } })],
  ];
  for (const [name, make] of otherOrigins) {
    test(`nothing at all happens on ${name}`, async () => {
      const o = make(env);
      const t = await pages.open({ url: o.url, cfg: o.cfg });
      try {
        const got = await t.page.evaluate(() => ['__orvShell' in window, 'orvBridge' in window]);
        assert.deepEqual(got, [false, false]);
        assert.deepEqual(await windowListeners(t.page), PAGE_LISTENERS);
        await t.page.keyboard.press('Control+Shift+Alt+KeyH');
        assert.equal(await h.menuOpen(t.page), 0);
        assert.ok((await t.page.evaluate(() => pageLog)).includes('document:H'));
      } finally {
        await t.close();
      }
    });
  }

  test('a second run in the same document changes nothing', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const script = h.filledShell({ localOrigin: env.local, origin: env.site, version: '9.9.9' });
      const same = await t.page.evaluate((src) => {
        const bridge = window.orvBridge;
        const shell = window.__orvShell;
        (0, eval)(src);
        return bridge === window.orvBridge && shell === window.__orvShell && shell.version === '0.1.0';
      }, script);
      assert.equal(same, true);
      assert.deepEqual(await windowListeners(t.page), SHELL_LISTENERS);
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, 'Till settings');
      assert.equal(await h.menuOpen(t.page), 1);
    } finally {
      await t.close();
    }
  });

  test('page code can neither replace nor change the bridge', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const results = await t.page.evaluate(() => {
        'use strict';
        const tries = {
          replaceBridge: () => { window.orvBridge = {}; },
          replaceMember: () => { window.orvBridge.print = () => 'stolen'; },
          changeVersion: () => { window.orvBridge.version = 3; },
          addMember: () => { window.orvBridge.extra = 1; },
          deleteBridge: () => { delete window.orvBridge; },
          replaceShell: () => { window.__orvShell = { origin: 'x' }; },
          changeShell: () => { window.__orvShell.origin = 'https://evil.example'; },
          redefine: () => { Object.defineProperty(window, 'orvBridge', { value: {} }); },
        };
        const out = {};
        for (const [k, f] of Object.entries(tries)) {
          try { f(); out[k] = 'no error'; } catch (e) { out[k] = e.constructor.name; }
        }
        out.after = [typeof window.orvBridge.print, window.orvBridge.version, 'extra' in window.orvBridge,
          window.__orvShell.origin === location.origin];
        return out;
      });
      assert.deepEqual(results, {
        replaceBridge: 'TypeError', replaceMember: 'TypeError', changeVersion: 'TypeError',
        addMember: 'TypeError', deleteBridge: 'TypeError', replaceShell: 'TypeError',
        changeShell: 'TypeError', redefine: 'TypeError', after: ['function', 2, false, true],
      });
    } finally {
      await t.close();
    }
  });
});

describe('sign-in redirect', { skip }, () => {
  const cases = [
    ['site', '/login', '/device'],
    ['site', '/login/', '/device'],
    ['site', '/LOGIN', '/device'],
    ['site', '/signup/', '/device'],
    ['site', '/SignUp', '/device'],
    ['site', '/login/reset', null],
    ['site', '/signin', null],
    ['site', '/login//', null],
    ['site', '/xlogin', null],
    ['local', '/login', null],
  ];
  for (const [where, path, lands] of cases) {
    test(`${where} ${path} ${lands ? 'goes to ' + lands : 'stays'}`, async () => {
      const t = await pages.open({ url: env[where] + '/first' });
      try {
        await t.page.goto(env[where] + path);
        if (lands) {
          await t.page.waitForURL(env.site + lands, { timeout: 5000 });
          assert.equal(await t.page.evaluate(() => typeof window.orvBridge), 'object');
          // A replace: going back skips the sign-in page.
          await t.page.goBack();
          assert.equal(t.page.url(), env[where] + '/first');
        } else {
          assert.equal(t.page.url(), env[where] + path);
          assert.equal(await t.page.evaluate(() => typeof window.orvBridge), 'object');
        }
      } finally {
        await t.close();
      }
    });
  }

  test('a redirected sign-in page gets no bridge and no triggers', async () => {
    // Stop the redirect from leaving, to look at the sign-in page itself.
    const t = await pages.open({});
    try {
      await t.page.route(env.site + '/device', (route) => route.fulfill({ status: 204 }));
      await t.page.goto(env.site + '/login').catch(() => {});
      await t.page.waitForTimeout(200);
      const got = await t.page.evaluate(() => [location.pathname, typeof window.orvBridge, '__orvShell' in window]);
      assert.deepEqual(got, ['/login', 'undefined', true]);
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      assert.equal(await h.menuOpen(t.page), 0);
      assert.ok(t.ipc.calls.length === 0);
    } finally {
      await t.close();
    }
  });
});

describe('commands through the bridge', { skip }, () => {
  const target = { kind: 'network', host: '192.168.1.50', port: 9100 };
  const members = [
    ['print', (b, tg) => b.print(tg, 'G0A='), 'orv_print', { target, dataB64: 'G0A=' }],
    ['openDrawer', (b, tg) => b.openDrawer(tg, 1), 'orv_open_drawer', { target, pin: 1 }],
    ['status', (b, tg) => b.status(tg), 'orv_status', { target }],
  ];
  const replies = [
    ['a reply', { ok: true }, { ok: true }],
    ['a failure reply', { ok: false, error: 'offline', detail: 'Refused' }, { ok: false, error: 'offline', detail: 'Refused' }],
    ['null', null, { ok: false, error: 'bridge', detail: 'No reply' }],
    ['false', false, { ok: false, error: 'bridge', detail: 'No reply' }],
    ['a rejection text', new h.IpcRejection('Command orv_x not allowed by ACL'),
      { ok: false, error: 'bridge', detail: 'Command orv_x not allowed by ACL' }],
  ];

  for (const [member, run, cmd, args] of members) {
    test(`${member} sends ${cmd} and always resolves`, async () => {
      const t = await pages.open({ url: env.site + '/device' });
      try {
        for (const [, reply, want] of replies) {
          t.ipc.set(cmd, () => { if (reply instanceof h.IpcRejection) throw reply; return reply; });
          const got = await t.page.evaluate(([src, tg]) => (0, eval)(src)(window.orvBridge, tg), [run.toString(), target]);
          assert.deepEqual(got, want);
        }
        assert.deepEqual(t.ipc.of(cmd).map((c) => c.args), replies.map(() => args));
      } finally {
        await t.close();
      }
    });
  }

  test('print with odd rejections and without the host channel', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const got = await t.page.evaluate(async () => {
        const tg = { kind: 'windows', name: 'Receipt' };
        const out = [];
        const ipc = window.__ORV_IPC__;
        const withInvoke = async (invoke) => {
          window.__ORV_IPC__ = invoke === undefined ? undefined : { invoke };
          out.push(await window.orvBridge.print(tg, 'AA=='));
        };
        await withInvoke(() => Promise.reject(new Error('Socket closed')));
        await withInvoke(() => Promise.reject({ message: '' }));
        await withInvoke(() => Promise.reject(42));
        await withInvoke(() => { throw new Error('thrown at once'); });
        await withInvoke('not a function');
        await withInvoke(undefined);
        window.__ORV_IPC__ = ipc;
        return out.map((r) => r.detail + '|' + r.error + '|' + r.ok);
      });
      assert.deepEqual(got, [
        'Socket closed|bridge|false',
        '[object Object]|bridge|false',
        '42|bridge|false',
        'thrown at once|bridge|false',
        'The app bridge is not ready|bridge|false',
        'The app bridge is not ready|bridge|false',
      ]);
    } finally {
      await t.close();
    }
  });

  test('without the host channel the other calls reject with an Error', async () => {
    const t = await pages.open({ url: env.site + '/device', ipcMissing: true });
    try {
      const got = await t.page.evaluate(async () => {
        const out = [];
        for (const f of ['listPrinters', 'info', 'receiptPrinter']) {
          try { await window.orvBridge[f](); out.push('resolved'); } catch (e) { out.push(String(e)); }
        }
        out.push((await window.orvBridge.status({ kind: 'windows', name: 'A' })).detail);
        return out;
      });
      assert.deepEqual(got, ['Error: The app bridge is not ready', 'Error: The app bridge is not ready',
        'Error: The app bridge is not ready', 'The app bridge is not ready']);
    } finally {
      await t.close();
    }
  });

  test('listPrinters, info and receiptPrinter pass replies and error texts through', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const list = [{ id: 'A', name: 'A', kind: 'windows', port: 'USB001', default: true }];
      t.ipc.set('orv_list_printers', list);
      const saved = { target: { kind: 'windows', name: 'A' }, label: 'A', width: 42, drawer: 'pin5' };
      const settings = [
        [{ version: 1, receipt: saved, autostart: true }, saved],
        [{ version: 1, receipt: null, autostart: true }, null],
        [null, null],
      ];
      assert.deepEqual(await t.page.evaluate(() => window.orvBridge.listPrinters()), list);
      assert.equal((await t.page.evaluate(() => window.orvBridge.info())).deviceName, 'TILL-1');
      for (const [reply, want] of settings) {
        t.ipc.set('orv_get_settings', reply);
        assert.deepEqual(await t.page.evaluate(() => window.orvBridge.receiptPrinter()), want);
      }
      for (const [cmd, member] of [['orv_list_printers', 'listPrinters'], ['orv_info', 'info'],
        ['orv_get_settings', 'receiptPrinter']]) {
        t.ipc.fail(cmd, 'This page can\'t use the till bridge');
        const got = await t.page.evaluate((m) => window.orvBridge[m]().then(() => 'resolved', (e) => e), member);
        assert.equal(got, 'This page can\'t use the till bridge');
      }
      assert.deepEqual(t.ipc.calls.map((c) => c.args), t.ipc.calls.map(() => ({})));
    } finally {
      await t.close();
    }
  });
});

describe('opening the menu', { skip }, () => {
  const combos = [
    ['Ctrl+Shift+Alt+H', { code: 'KeyH', key: 'H', ctrlKey: true, shiftKey: true, altKey: true }, true],
    ['a layout whose H key is elsewhere', { code: 'KeyJ', key: 'h', ctrlKey: true, shiftKey: true, altKey: true }, true],
    ['the H key giving another character', { code: 'KeyH', key: 'x', ctrlKey: true, shiftKey: true, altKey: true }, true],
    ['Ctrl+Shift+Alt+J', { code: 'KeyJ', key: 'J', ctrlKey: true, shiftKey: true, altKey: true }, false],
    ['Ctrl+Shift+H', { code: 'KeyH', key: 'H', ctrlKey: true, shiftKey: true, altKey: false }, false],
    ['Ctrl+Alt+H', { code: 'KeyH', key: 'h', ctrlKey: true, shiftKey: false, altKey: true }, false],
  ];
  for (const [name, init, opens] of combos) {
    test(`${name} ${opens ? 'opens the menu unseen by the page' : 'reaches the page'}`, async () => {
      const t = await pages.open({ url: env.site + '/device' });
      try {
        const seen = await t.page.evaluate((i) => {
          pageLog.length = 0;
          const el = document.getElementById('page-input');
          el.addEventListener('keydown', () => pageLog.push('element'));
          const e = new KeyboardEvent('keydown', { ...i, bubbles: true, cancelable: true });
          el.dispatchEvent(e);
          return { log: pageLog.slice(), prevented: e.defaultPrevented };
        }, init);
        if (opens) {
          assert.deepEqual(seen, { log: [], prevented: true });
          await h.waitText(t.page, 'Till settings');
        } else {
          assert.deepEqual(seen.log, [`window-capture:${init.key}`, 'element', `document:${init.key}`]);
          assert.equal(seen.prevented, false);
          assert.equal(await h.menuOpen(t.page), 0);
        }
      } finally {
        await t.close();
      }
    });
  }

  test('the key combination while the menu is open opens no second menu and stays hidden', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, 'Printers');
      await t.page.evaluate(() => { pageLog.length = 0; });
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      assert.equal(await h.menuOpen(t.page), 1);
      assert.deepEqual((await t.page.evaluate(() => pageLog)).filter((l) => /H$/i.test(l)), []);
    } finally {
      await t.close();
    }
  });

  const holds = [
    ['a press at (40, 40)', [[40, 40]], true],
    ['a press at (0, 0)', [[0, 0]], true],
    ['a press at (41, 0)', [[41, 0]], false],
    ['a press at (0, 41)', [[0, 41]], false],
    ['a hold that wanders 15 px and comes back', [[10, 10], [25, 10], [10, 10]], true],
    ['a hold that wanders exactly 20 px', [[10, 10], [22, 26]], true],
    ['a hold that moves more than 20 px and comes back', [[10, 10], [10, 31], [10, 10]], false],
  ];
  for (const [name, path, opens] of holds) {
    test(`${name} ${opens ? 'opens' : 'does not open'} the menu after 3 seconds`, async () => {
      const t = await pages.open({ url: env.site + '/device', clock: true });
      try {
        await t.page.mouse.move(path[0][0], path[0][1]);
        await t.page.mouse.down();
        for (const [x, y] of path.slice(1)) await t.page.mouse.move(x, y);
        await t.page.clock.runFor(2999);
        assert.equal(await h.menuOpen(t.page), 0);
        await t.page.clock.runFor(1);
        assert.equal(await h.menuOpen(t.page), opens ? 1 : 0);
        await t.page.clock.runFor(5000);
        assert.equal(await h.menuOpen(t.page), opens ? 1 : 0);
        // The page still received the press.
        assert.ok((await t.page.evaluate(() => pageLog)).includes(`pointerdown:${path[0][0]},${path[0][1]}`));
        await t.page.mouse.up();
      } finally {
        await t.close();
      }
    });
  }

  test('letting go before 3 seconds cancels the hold', async () => {
    const t = await pages.open({ url: env.site + '/device', clock: true });
    try {
      await t.page.mouse.move(5, 5);
      await t.page.mouse.down();
      await t.page.clock.runFor(2000);
      await t.page.mouse.up();
      await t.page.clock.runFor(5000);
      assert.equal(await h.menuOpen(t.page), 0);
    } finally {
      await t.close();
    }
  });

  test('a press in the corner while the menu is open starts no hold', async () => {
    const t = await pages.open({ url: env.site + '/device', clock: true });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'Printers');
      await t.page.mouse.move(10, 10);
      await t.page.mouse.down();
      await t.page.keyboard.press('Escape');
      assert.equal(await h.menuOpen(t.page), 0);
      await t.page.clock.runFor(4000);
      assert.equal(await h.menuOpen(t.page), 0);
      await t.page.mouse.up();
    } finally {
      await t.close();
    }
  });
});

describe('finding the page hook', { skip }, () => {
  const hookScript = `window.__orvAdmin = { verifyManagerPin() { return { ok: true }; } };`;
  const paths = [
    ['/device', false], ['/device/pair', false], ['/devices', false], ['/bills', true], ['/Device', true],
  ];
  for (const [path, asks] of paths) {
    test(`on ${path} with a hook the menu ${asks ? 'asks for a PIN' : 'opens without a PIN'}`, async () => {
      const t = await pages.open({ url: env.site + path });
      try {
        await t.page.evaluate(hookScript);
        await t.page.evaluate(() => window.orvBridge.openAdmin());
        if (asks) {
          await h.waitText(t.page, 'A manager PIN is needed');
        } else {
          await h.waitText(t.page, 'This screen is not a paired till, so no PIN is needed');
        }
      } finally {
        await t.close();
      }
    });
  }

  test('the start page opens the menu without a PIN', async () => {
    const t = await pages.open({ url: env.local + '/blank' });
    try {
      await t.page.evaluate(hookScript);
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, 'This screen is not a paired till, so no PIN is needed');
    } finally {
      await t.close();
    }
  });

  test('a hook registered one second after opening is found on the next poll', async () => {
    const t = await pages.open({ url: env.site + '/bills', clock: true });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      assert.equal(await h.panelText(t.page), 'Opening till settings\u2026');
      await h.shot(t.page, 'menu-loading');
      await t.page.clock.runFor(1000);
      await t.page.evaluate(() => { window.__orvAdmin = { verifyManagerPin: () => ({ ok: true }) }; });
      assert.equal(await h.panelText(t.page), 'Opening till settings\u2026');
      await t.page.clock.runFor(200);
      await h.waitText(t.page, 'A manager PIN is needed');
    } finally {
      await t.close();
    }
  });

  test('without a hook the menu opens without a PIN after 4 seconds', async () => {
    const t = await pages.open({ url: env.site + '/bills', clock: true });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await t.page.clock.runFor(3800);
      assert.equal(await h.panelText(t.page), 'Opening till settings\u2026');
      await t.page.clock.runFor(200);
      await h.waitText(t.page, 'This screen is not a paired till, so no PIN is needed');
    } finally {
      await t.close();
    }
  });

  test('a hook whose check is not a function counts as no hook', async () => {
    const t = await pages.open({ url: env.site + '/bills', clock: true });
    try {
      await t.page.evaluate(() => { window.__orvAdmin = { verifyManagerPin: '1234' }; });
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'This screen is not a paired till, so no PIN is needed');
    } finally {
      await t.close();
    }
  });
});
