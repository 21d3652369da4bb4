// The Till settings menu: host element and look, PIN pad, screens, keys,
// idle close, focus, and what every command failure shows.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as h from './harness.mjs';

const skip = h.chromiumMissing;
let env;
let pages;
h.useBrowserPages((suite) => ({ env, pages } = suite));

const NO_PIN = 'This screen is not a paired till, so no PIN is needed';
const NETWORK = "Couldn't check the PIN. Check the internet connection and try again.";
const WRONG = 'That PIN is not right.';
const NOT_MANAGER = 'Only a manager can open till settings.';
const FROZEN = 'Too many tries. Wait 30 seconds.';

// Opens the menu on a page without a hook (straight to the menu screen).
async function openMenu(opts = {}) {
  const t = await pages.open({ url: env.site + '/device', ...opts });
  await t.page.evaluate(() => window.orvBridge.openAdmin());
  await h.waitText(t.page, NO_PIN);
  return t;
}

// The same, once the start-with-Windows state ("On") has been read and drawn.
async function openMenuRead() {
  const t = await openMenu();
  await h.waitFor('the state read', async () => /starts\s+On/.test(await h.panelText(t.page)));
  return t;
}

// Opens a till page whose hook answers from a queue, and the PIN screen.
async function openPin(opts = {}) {
  const t = await pages.open({ url: env.site + '/bills', ...opts });
  await t.page.evaluate(h.HOOK);
  await t.page.evaluate(() => window.installHook());
  await reopen(t);
  return t;
}

async function reopen(t) {
  await t.page.evaluate(() => window.orvBridge.openAdmin());
  await h.waitText(t.page, 'A manager PIN is needed');
}

const answers = (t, list) => t.page.evaluate((l) => { window.hookAnswers.push(...l); }, list);
const pins = (t) => t.page.evaluate(() => window.hookPins.slice());
const dots = (t) => h.inMenu(t.page, (root) => root.querySelectorAll('.dot.on').length);
const keysDisabled = (t) => h.inMenu(t.page, (root) =>
  [...root.querySelectorAll('[data-act=key]')].map((k) => `${k.dataset.arg}:${k.disabled ? 'off' : 'on'}`).join(' '));
const message = (t) => h.inMenu(t.page, (root) => {
  const n = root.querySelector('[role=status]');
  return n ? n.textContent : '';
});
const focused = (t) => h.inMenu(t.page, (root) => {
  const a = root.activeElement;
  if (!a) return null;
  return a.getAttribute('data-act') ? `${a.getAttribute('data-act')}:${a.getAttribute('data-arg') || ''}`
    : a.id ? '#' + a.id : a.type === 'radio' ? `radio:${a.name}:${a.value}` : '.' + a.className;
});

describe('menu frame', { skip }, () => {
  test('the host element, closed shadow root and dialog panel', async () => {
    const t = await openMenu();
    try {
      const got = await t.page.evaluate(() => {
        const hosts = document.querySelectorAll('orv-till-admin');
        const host = hosts[0];
        const entry = window.__testRoots.find((r) => r.root.host === host);
        const panel = entry.root.querySelector('.panel');
        const cs = getComputedStyle(host);
        return {
          count: hosts.length,
          parent: host.parentNode === document.body,
          // Inline declarations, set without a style attribute in the markup.
          style: [host.style.position, host.style.inset, host.style.zIndex, host.style.display],
          shadowRoot: host.shadowRoot,
          mode: entry.mode,
          computed: [cs.position, cs.zIndex, cs.display, cs.top, cs.left, cs.right, cs.bottom],
          panel: [panel.getAttribute('role'), panel.getAttribute('aria-modal'), panel.getAttribute('aria-label'),
            panel.tabIndex],
          children: [...entry.root.children].map((e) => `${e.tagName}.${e.className}`),
        };
      });
      assert.deepEqual(got, {
        count: 1,
        parent: true,
        style: ['fixed', '0px', '2147483647', 'block'],
        shadowRoot: null,
        mode: 'closed',
        computed: ['fixed', '2147483647', 'block', '0px', '0px', '0px', '0px'],
        panel: ['dialog', 'true', 'Till settings', -1],
        children: ['DIV.scrim'],
      });
    } finally {
      await t.close();
    }
  });

  test('redraws replace the panel content but keep the panel', async () => {
    const t = await openMenu();
    try {
      await h.inMenu(t.page, (root) => { root.querySelector('.panel').dataset.mark = 'first'; });
      await h.act(t.page, 'confirm', 'exit');
      await h.waitText(t.page, 'Exit to Windows?');
      await h.act(t.page, 'back');
      await h.waitText(t.page, NO_PIN);
      assert.equal(await h.inMenu(t.page, (root) => root.querySelector('.panel').dataset.mark), 'first');
    } finally {
      await t.close();
    }
  });

  test("the page's styles do not leak into the menu and the look follows the palette", async () => {
    const leak = `document.addEventListener('DOMContentLoaded', () => {
      document.body.style.cssText += ';color:rgb(255,0,0);letter-spacing:5px;font-size:40px;text-transform:uppercase';
    });`;
    const t = await pages.open({ url: env.site + '/device', before: leak });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
      const got = await h.inMenu(t.page, (root) => {
        const cs = (sel) => getComputedStyle(root.querySelector(sel));
        return {
          panel: [cs('.panel').backgroundColor, cs('.panel').color, cs('.panel').borderRadius,
            cs('.panel').letterSpacing, cs('.panel').textTransform, cs('.panel').fontSize],
          scrim: cs('.scrim').backgroundColor,
          title: [cs('h1').fontSize, cs('h1').fontWeight],
          card: [cs('.card').backgroundColor, cs('.card').borderTopColor, cs('.card').borderRadius,
            cs('.card').minHeight],
          exit: cs('[data-arg=exit] .card-title').color,
          state: cs('.state').color,
          close: [cs('.x').width, cs('.x').height, cs('.x').backgroundColor],
        };
      });
      assert.deepEqual(got, {
        panel: ['rgb(250, 247, 241)', 'rgb(35, 32, 27)', '16px', 'normal', 'none', '15px'],
        scrim: 'rgba(20, 18, 15, 0.72)',
        title: ['21px', '650'],
        card: ['rgb(255, 255, 255)', 'rgb(227, 220, 207)', '12px', '60px'],
        exit: 'rgb(155, 44, 44)',
        state: 'rgb(47, 111, 94)',
        close: ['40px', '40px', 'rgb(236, 230, 219)'],
      });
    } finally {
      await t.close();
    }
  });

  test('an engine that cannot construct style sheets still gets the look, from a style element', async () => {
    const old = 'window.CSSStyleSheet = function () { throw new TypeError("Illegal constructor"); };';
    const t = await pages.open({ url: env.site + '/device', before: old });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
      const got = await h.inMenu(t.page, (root) => [root.firstElementChild.tagName,
        getComputedStyle(root.querySelector('.panel')).backgroundColor, getComputedStyle(root.querySelector('.card')).minHeight]);
      assert.deepEqual(got, ['STYLE', 'rgb(250, 247, 241)', '60px']);
    } finally {
      await t.close();
    }
  });

  const motions = [['no-preference', true], ['reduce', false]];
  for (const [motion, animates] of motions) {
    test(`with ${motion} motion the panel ${animates ? 'rises into view' : 'appears without animation'}`, async () => {
      const t = await pages.open({ url: env.site + '/device', reducedMotion: motion });
      try {
        await t.page.evaluate(() => window.orvBridge.openAdmin());
        await h.waitText(t.page, NO_PIN);
        const anim = await h.inMenu(t.page, (root) => getComputedStyle(root.querySelector('.panel')).animationName);
        assert.equal(anim !== 'none', animates);
      } finally {
        await t.close();
      }
    });
  }

  test('on the start page the menu keeps its look under the page policy, with no policy violations', async () => {
    const violations = `window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        window.__violations.push([e.violatedDirective, e.blockedURI, e.sample].join(' '));
      });`;
    // The start page probes its till site, which the policy names.
    env.localState.siteOrigin = env.dead;
    const t = await pages.open({ url: env.local + '/index.html', cfg: { origin: env.dead }, before: violations });
    const settle = () => t.page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
    try {
      t.ipc.set('orv_update_check', { current: '0.1.0', available: '0.2.0', notes: 'Faster receipts' });
      t.ipc.set('orv_list_printers', [{ id: 'Bar', name: 'Bar', kind: 'windows', port: 'USB001', default: true }]);
      await settle();
      assert.deepEqual(await t.page.evaluate(() => window.__violations), []);
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, NO_PIN);
      await settle();
      const got = await h.inMenu(t.page, (root) => [getComputedStyle(root.querySelector('.panel')).backgroundColor,
        getComputedStyle(root.host).position, getComputedStyle(root.host).zIndex,
        getComputedStyle(root.host).top, getComputedStyle(root.host).bottom, getComputedStyle(root.host).display]);
      assert.deepEqual(got, ['rgb(250, 247, 241)', 'fixed', '2147483647', '0px', '0px', 'block']);
      await h.shot(t.page, 'menu-on-start-page');
      // Every screen draws without breaking the policy either.
      for (const [name, arg, shows] of [['printers', undefined, 'Look again'], ['update', undefined, 'Install now'],
        ['confirm', 'exit', 'Exit to Windows?'], ['confirm', 'repair', 'Pair this till again?']]) {
        await h.act(t.page, name, arg);
        await h.waitText(t.page, shows);
        await h.act(t.page, 'back');
        await h.waitText(t.page, NO_PIN);
      }
      await settle();
      assert.deepEqual(await t.page.evaluate(() => window.__violations), []);
    } finally {
      env.localState.siteOrigin = env.site;
      await t.close();
    }
  });

  test('on a till page that takes no HTML strings from script every screen draws, with no policy violations', async () => {
    const violations = `window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        window.__violations.push([e.violatedDirective, e.blockedURI, e.sample].join(' '));
      });`;
    const t = await pages.open({ url: env.site + '/bills?policy=trusted-types', before: violations });
    try {
      // The page's policy is in force: markup from a string is refused.
      assert.equal(await t.page.evaluate(() => {
        try { document.createElement('div').innerHTML = '<b>x</b>'; return 'taken'; } catch (e) { return e.name; }
      }), 'TypeError');
      await t.page.evaluate(() => { window.__violations.length = 0; });
      t.ipc.set('orv_update_check', { current: '0.1.0', available: '0.2.0', notes: 'Faster receipts' });
      t.ipc.set('orv_list_printers', [{ id: 'Bar', name: 'Bar <b>1</b>', kind: 'windows', port: 'USB001', default: true }]);
      t.ipc.set('orv_get_settings', { version: 1, receipt: { target: { kind: 'windows', name: 'Bar <b>1</b>' },
        label: 'Bar <b>1</b>', width: 48, drawer: 'pin2' }, autostart: true });
      await t.page.evaluate(h.HOOK);
      await t.page.evaluate(() => window.installHook());
      await answers(t, [{ ok: true, name: 'Ann' }]);
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, 'A manager PIN is needed');
      assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('[data-act=key]').length), 12);
      for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k);
      await h.waitText(t.page, 'Unlocked by Ann');
      assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('.card').length), 6);
      for (const [name, arg, shows] of [['printers', undefined, 'Receipts print to Bar <b>1</b>'],
        ['update', undefined, 'Faster receipts'], ['confirm', 'exit', 'Exit to Windows?'],
        ['confirm', 'repair', 'Pair this till again?']]) {
        await h.act(t.page, name, arg);
        await h.waitText(t.page, shows);
        await h.act(t.page, 'back');
        await h.waitText(t.page, 'Unlocked by Ann');
      }
      assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('b b').length), 0);
      assert.deepEqual(await t.page.evaluate(() => window.__violations), []);
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });
});

describe('PIN pad', { skip }, () => {
  test('two digits are sent only with OK or Enter; the fourth digit sends at once', async () => {
    const t = await openPin();
    try {
      await answers(t, [{ ok: false }, { ok: false }, { ok: false }]);
      await t.page.keyboard.press('1');
      assert.equal(await h.isDisabled(t.page, '[data-arg=ok]'), true);
      await t.page.keyboard.press('2');
      assert.equal(await dots(t), 2);
      assert.equal(await h.isDisabled(t.page, '[data-arg=ok]'), false);
      assert.deepEqual(await pins(t), []);
      await h.act(t.page, 'key', 'ok');
      await h.waitFor('first check', async () => (await pins(t)).length === 1);
      await h.waitFor('refusal', async () => (await message(t)) === WRONG);
      await t.page.keyboard.press('4');
      await t.page.keyboard.press('2');
      await t.page.keyboard.press('Enter');
      await h.waitFor('second check', async () => (await pins(t)).length === 2);
      await h.waitFor('refusal', async () => (await message(t)) === WRONG);
      for (const k of ['9', '8', '7']) await t.page.keyboard.press(k);
      assert.equal(await h.isDisabled(t.page, '[data-arg=ok]'), true);
      await t.page.keyboard.press('Enter');
      assert.equal(await dots(t), 3);
      await t.page.keyboard.press('Backspace');
      assert.equal(await dots(t), 2);
      await t.page.keyboard.press('7');
      await t.page.keyboard.press('6');
      await h.waitFor('third check', async () => (await pins(t)).length === 3);
      assert.deepEqual(await pins(t), ['12', '42', '9876']);
      await h.waitFor('refusal', async () => (await message(t)) === WRONG);
      assert.equal(await dots(t), 0);
    } finally {
      await t.close();
    }
  });

  test('the pad is disabled while a check runs and a fifth digit is never typed', async () => {
    const t = await openPin();
    try {
      await answers(t, ['hold']);
      for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k);
      await h.waitFor('check', async () => (await pins(t)).length === 1);
      assert.equal(await message(t), 'Checking\u2026');
      assert.match(await keysDisabled(t), /^(\S+:off ?)+$/);
      await t.page.keyboard.press('5');
      await t.page.keyboard.press('Enter');
      assert.deepEqual(await pins(t), ['1234']);
      await t.page.evaluate(() => window.releaseHook({ ok: true, name: 'Sam' }));
      await h.waitText(t.page, 'Unlocked by Sam');
    } finally {
      await t.close();
    }
  });

  const outcomes = [
    ['accepted with a name', { ok: true, name: 'Ann' }, null, 'Unlocked by Ann'],
    ['accepted without a name', { ok: true }, null, 'Unlocked by a manager'],
    ['accepted with markup in the name', { ok: true, name: '<img src=x onerror="window.hacked=1">Bo' }, null,
      'Unlocked by <img src=x onerror="window.hacked=1">Bo'],
    ['a network reason', { ok: false, reason: 'network' }, NETWORK, null],
    ['a check that throws', 'throw', NETWORK, null],
    ['a check that rejects', 'reject', NETWORK, null],
    ['not a manager', { ok: false, reason: 'not_manager' }, NOT_MANAGER, null],
    ['a wrong PIN', { ok: false }, WRONG, null],
    ['another reason', { ok: false, reason: 'expired' }, WRONG, null],
    ['no answer', null, WRONG, null],
    ['ok that is not true', { ok: 'yes' }, WRONG, null],
  ];
  for (const [name, answer, shown, sub] of outcomes) {
    test(`PIN ${name}`, async () => {
      const t = await openPin();
      try {
        await answers(t, [answer]);
        await t.page.keyboard.press('5');
        await t.page.keyboard.press('5');
        await t.page.keyboard.press('Enter');
        if (sub) {
          await h.waitText(t.page, sub);
          assert.equal(await t.page.evaluate(() => window.hacked), undefined);
          assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('img').length), 0);
          assert.equal(await message(t), '');
          assert.equal(await focused(t), 'printers:');
        } else {
          await h.waitFor(shown, async () => (await message(t)) === shown);
          assert.equal(await dots(t), 0);
          assert.match(await h.panelText(t.page), /A manager PIN is needed/);
        }
      } finally {
        await t.close();
      }
    });
  }

  async function miss(t, answer = { ok: false }) {
    const before = (await pins(t)).length;
    await answers(t, [answer]);
    for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k);
    await h.waitFor('an answer', async () => (await pins(t)).length === before + 1 && !(await message(t)).startsWith('Checking'));
  }

  test('five refusals over several openings freeze the pad for 30 seconds; other answers do not count', async () => {
    const t = await openPin({ clock: true });
    try {
      await miss(t);
      await miss(t, { ok: false, reason: 'not_manager' });
      await miss(t, { ok: false, reason: 'network' });
      await t.page.keyboard.press('Escape');
      assert.equal(await h.menuOpen(t.page), 0);
      await reopen(t);
      await miss(t);
      await miss(t, 'throw');
      await miss(t, { ok: true, name: 'Ann' });
      await h.waitText(t.page, 'Unlocked by Ann');
      await t.page.keyboard.press('Escape');
      await reopen(t);
      await miss(t);
      assert.equal(await message(t), WRONG);
      assert.doesNotMatch(await keysDisabled(t), /[0-9]:off/);
      await miss(t);
      assert.equal(await message(t), FROZEN);
      assert.match(await keysDisabled(t), /^(\S+:off ?)+$/);
      // The freeze holds across closing and opening again.
      await t.page.keyboard.press('Escape');
      await reopen(t);
      assert.match(await keysDisabled(t), /^(\S+:off ?)+$/);
      const checked = (await pins(t)).length;
      for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k);
      await h.inMenu(t.page, (root) => root.querySelector('[data-arg="5"]').click());
      assert.equal((await pins(t)).length, checked);
      assert.equal(await dots(t), 0);
      await t.page.clock.runFor(29000);
      assert.match(await keysDisabled(t), /^(\S+:off ?)+$/);
      await t.page.clock.runFor(1050);
      await h.waitFor('keys enabled', async () => /^1:on/.test(await keysDisabled(t)));
      // The count started again at 0: one more refusal does not freeze.
      await miss(t);
      assert.equal(await message(t), WRONG);
      await h.shot(t.page, 'menu-pin');
    } finally {
      await t.close();
    }
  });
});

describe('a PIN check that does not answer', { skip }, () => {
  const typePin = async (t) => { for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k); };
  const checking = async (t) => (await message(t)) === 'Checking\u2026';
  // The page's clock is stopped: a short real wait lets a late answer land.
  const settle = () => new Promise((r) => setTimeout(r, 150));

  test('after 10 seconds it counts as a check that could not be made, and its late answer is ignored', async () => {
    const t = await openPin({ clock: true });
    try {
      await answers(t, ['hold']);
      await typePin(t);
      await h.waitFor('the check', () => checking(t));
      await t.page.clock.runFor(9999);
      assert.equal(await checking(t), true);
      assert.match(await keysDisabled(t), /^(\S+:off ?)+$/);
      await t.page.clock.runFor(1);
      await h.waitFor('the time limit', async () => (await message(t)) === NETWORK);
      assert.equal(await dots(t), 0);
      assert.match(await keysDisabled(t), /^1:on/);
      // The page's answer comes in the end: it unlocks nothing.
      await t.page.evaluate(() => window.releaseHook({ ok: true, name: 'Ann' }));
      await settle();
      assert.equal(await message(t), NETWORK);
      assert.match(await h.panelText(t.page), /A manager PIN is needed/);
      // The pad takes the next PIN.
      await answers(t, [{ ok: true, name: 'Bo' }]);
      await typePin(t);
      await h.waitText(t.page, 'Unlocked by Bo');
    } finally {
      await t.close();
    }
  });

  const closings = [
    ['Escape', (t) => t.page.keyboard.press('Escape')],
    ['the close button', (t) => h.act(t.page, 'close')],
    ['the idle close', (t) => t.page.clock.runFor(120000)],
  ];
  for (const [name, close] of closings) {
    test(`${name} ends it: the next opening takes a PIN at once and its late refusal counts for nothing`, async () => {
      const t = await openPin({ clock: true });
      try {
        // Three refusals: two more would freeze the pad.
        for (let i = 0; i < 3; i++) {
          await answers(t, [{ ok: false }]);
          await typePin(t);
          await h.waitFor('a refusal', async () => (await message(t)) === WRONG);
        }
        await answers(t, ['hold']);
        await typePin(t);
        await h.waitFor('the check', () => checking(t));
        await close(t);
        assert.equal(await h.menuOpen(t.page), 0);
        await reopen(t);
        assert.equal(await message(t), '');
        assert.match(await keysDisabled(t), /^1:on/);
        await t.page.evaluate(() => window.releaseHook({ ok: false }));
        await settle();
        assert.equal(await message(t), '');
        assert.match(await keysDisabled(t), /^1:on/);
        // Still three refusals: the next one is refused, not frozen.
        await answers(t, [{ ok: false }]);
        await typePin(t);
        await h.waitFor('a refusal', async () => (await message(t)) === WRONG);
      } finally {
        await t.close();
      }
    });
  }
});

describe('keys, idle close and focus', { skip }, () => {
  const screens = [
    ['loading', async (t) => { await t.page.goto(env.site + '/bills'); await t.page.evaluate(() => window.orvBridge.openAdmin()); }, false],
    ['pin', async (t) => { await t.page.evaluate(h.HOOK); await t.page.evaluate(() => window.installHook()); await reopen(t); }, false],
    ['menu', async (t) => { await t.page.evaluate(() => window.orvBridge.openAdmin()); await h.waitText(t.page, NO_PIN); }, false],
    ['printers', async (t) => { await openHere(t); await h.act(t.page, 'printers'); await h.waitText(t.page, 'Look again'); }, true],
    ['update', async (t) => { await openHere(t); await h.act(t.page, 'update'); await h.waitText(t.page, 'up to date'); }, true],
    ['confirm exit', async (t) => { await openHere(t); await h.act(t.page, 'confirm', 'exit'); await h.waitText(t.page, 'Exit to Windows?'); }, true],
    ['confirm repair', async (t) => { await openHere(t); await h.act(t.page, 'confirm', 'repair'); await h.waitText(t.page, 'Pair this till again?'); }, true],
  ];
  async function openHere(t) {
    await t.page.evaluate(() => window.orvBridge.openAdmin());
    await h.waitText(t.page, NO_PIN);
  }
  for (const [name, reach, backToMenu] of screens) {
    test(`Escape on the ${name} screen ${backToMenu ? 'returns to the menu' : 'closes the menu'}`, async () => {
      const t = await pages.open({ url: env.site + '/bills' });
      try {
        t.ipc.set('orv_update_check', { current: '0.1.0', available: null, notes: null });
        if (name !== 'loading') await t.page.goto(env.site + (name === 'pin' ? '/bills' : '/device'));
        await reach(t);
        await t.page.evaluate(() => { window.pageLog.length = 0; });
        await t.page.keyboard.press('Escape');
        if (backToMenu) {
          await h.waitText(t.page, NO_PIN);
          assert.equal(await h.menuOpen(t.page), 1);
          assert.equal(await focused(t), 'printers:');
        } else {
          assert.equal(await h.menuOpen(t.page), 0);
        }
        // Neither the key nor its release reaches the page, not even its
        // own capture listener on window; also not when the key closed the menu.
        assert.deepEqual(await t.page.evaluate(() => window.pageLog), []);
      } finally {
        await t.close();
      }
    });
  }

  test('Escape from a confirmation keeps the message; Back clears it', async () => {
    const t = await openMenu();
    try {
      t.ipc.fail('orv_exit', 'Exit refused');
      await h.act(t.page, 'confirm', 'exit');
      await h.act(t.page, 'do-exit');
      await h.waitFor('the error', async () => (await message(t)) === 'Exit refused');
      await t.page.keyboard.press('Escape');
      await h.waitText(t.page, NO_PIN);
      assert.equal(await message(t), 'Exit refused');
      await h.act(t.page, 'confirm', 'exit');
      assert.equal(await message(t), '');
    } finally {
      await t.close();
    }
  });

  test('the menu closes after two minutes without a key or press inside it', async () => {
    const t = await openMenu({ clock: true });
    try {
      await t.page.clock.runFor(100000);
      await t.page.keyboard.press('Shift');
      await t.page.clock.runFor(100000);
      await h.act(t.page, 'confirm', 'repair');
      await t.page.clock.runFor(100000);
      const box = await (await h.menuElement(t.page, '.lead')).boundingBox();
      await t.page.mouse.click(box.x + 5, box.y + 5);
      await t.page.clock.runFor(119999);
      assert.equal(await h.menuOpen(t.page), 1);
      await t.page.clock.runFor(1);
      assert.equal(await h.menuOpen(t.page), 0);
    } finally {
      await t.close();
    }
  });

  test('the idle close also ends the updates screen while an install runs', async () => {
    const t = await openMenu({ clock: true });
    try {
      t.ipc.set('orv_update_check', { current: '0.1.0', available: '0.2.0', notes: null });
      t.ipc.hold('orv_update_install');
      await h.act(t.page, 'update');
      await h.waitText(t.page, 'Install now');
      await h.act(t.page, 'install');
      await h.waitText(t.page, 'Installing. The till will restart by itself\u2026');
      await t.page.clock.runFor(120000);
      assert.equal(await h.menuOpen(t.page), 0);
      // Opening again starts on the menu, with nothing of the last opening.
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
    } finally {
      await t.close();
    }
  });

  test('focus goes to each new screen; a redraw of the same screen keeps it on the same control', async () => {
    const t = await openMenuRead();
    try {
      await h.act(t.page, 'confirm', 'repair');
      await h.waitText(t.page, 'Pair this till again?');
      assert.equal(await focused(t), 'back:');
      await h.act(t.page, 'back');
      await h.waitText(t.page, NO_PIN);
      assert.equal(await focused(t), 'printers:');
      await t.page.keyboard.press('Tab');
      assert.equal(await focused(t), 'reload:');
      // The start-with-Windows reply replaces the pressed card: its new
      // copy takes the focus, and the menu still hears Escape.
      t.ipc.fail('orv_autostart', 'Settings are locked');
      await h.act(t.page, 'autostart');
      await h.waitFor('the error', async () => (await message(t)) === 'Settings are locked');
      assert.equal(await focused(t), 'autostart:');
      await t.page.keyboard.press('Escape');
      assert.equal(await h.menuOpen(t.page), 0);
    } finally {
      await t.close();
    }
  });

  test('each Space on "Start with Windows" toggles it once, and the card keeps the focus', async () => {
    const t = await openMenuRead();
    try {
      const shown = [];
      t.ipc.set('orv_autostart', (args) => {
        shown.push(args.enabled);
        return args.enabled;
      });
      for (let i = 0; i < 8 && (await focused(t)) !== 'autostart:'; i++) await t.page.keyboard.press('Tab');
      assert.equal(await focused(t), 'autostart:');
      await t.page.keyboard.press('Space');
      await h.waitFor('Off', async () => /starts\s+Off/.test(await h.panelText(t.page)));
      // The redraw gave the focus to the new card; the key that toggled the
      // old one does not act on it a second time.
      assert.equal(await focused(t), 'autostart:');
      await t.page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      assert.deepEqual(shown, [false]);
      assert.match(await h.panelText(t.page), /starts\s+Off/);
      await t.page.keyboard.press('Space');
      await h.waitFor('On', async () => /starts\s+On/.test(await h.panelText(t.page)));
      await t.page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      assert.deepEqual(shown, [false, true]);
      assert.equal(await focused(t), 'autostart:');
    } finally {
      await t.close();
    }
  });
});

describe('a modal menu: the keyboard stays in it', { skip }, () => {
  // Where the focus is: a menu control, or what the page holds when it left.
  const where = async (t) => (await focused(t)) ||
    `page:${await t.page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName))}`;

  test('right after opening the first card has the focus: Enter opens it, Tab goes on to the next', async () => {
    const t = await openMenuRead();
    try {
      assert.equal(await focused(t), 'printers:');
      await t.page.keyboard.press('Tab');
      assert.equal(await focused(t), 'reload:');
      await t.page.keyboard.press('Shift+Tab');
      await t.page.keyboard.press('Enter');
      await h.waitText(t.page, 'Look again');
    } finally {
      await t.close();
    }
  });

  // Where the focus is on arrival on each screen, then where each Tab takes
  // it: round the screen's controls (a radio group is one stop), from the
  // last back to the first. Shift+Tab walks the same way backwards.
  const rounds = [
    ['menu', async () => openMenuRead(), 'printers:',
      ['reload:', 'update:', 'autostart:', 'confirm:repair', 'confirm:exit', 'close:', 'printers:', 'reload:']],
    ['PIN', async () => { const t = await openPin(); await t.page.keyboard.press('1'); await t.page.keyboard.press('2'); return t; },
      '.pinbox', ['key:1', 'key:2', 'key:3', 'key:4', 'key:5', 'key:6', 'key:7', 'key:8', 'key:9', 'key:del', 'key:0', 'key:ok',
        'close:', 'key:1']],
    ['exit confirmation', async () => {
      const t = await openMenuRead();
      await h.act(t.page, 'confirm', 'exit');
      await h.waitText(t.page, 'Exit to Windows?');
      return t;
    }, 'back:', ['do-exit:', 'close:', 'back:', 'do-exit:']],
    ['updates', async () => {
      const t = await openMenuRead();
      t.ipc.set('orv_update_check', { current: '0.1.0', available: '0.2.0', notes: null });
      await h.act(t.page, 'update');
      await h.waitText(t.page, 'Install now');
      return t;
    }, '.panel', ['close:', 'install:', 'back:', 'close:']],
    ['printers', async () => {
      const t = await openMenuRead();
      await t.page.keyboard.press('Enter');
      await h.waitText(t.page, 'Look again');
      return t;
    }, '.panel', ['close:', 'radio:printer:network', '#net-host', '#net-port', 'test:network', 'refresh-printers:',
      'radio:width:48', 'radio:drawer:pin2', 'test-drawer:', 'back:', 'save:', 'close:']],
  ];
  for (const [name, reach, arrival, order] of rounds) {
    test(`on the ${name} screen Tab goes round inside the menu, and Shift+Tab the other way`, async () => {
      const t = await reach();
      try {
        await t.page.evaluate(() => { window.pageLog.length = 0; });
        assert.equal(await where(t), arrival);
        const forward = [];
        for (let i = 0; i < order.length; i++) {
          await t.page.keyboard.press('Tab');
          forward.push(await where(t));
        }
        assert.deepEqual(forward, order);
        const backward = [await where(t)];
        for (let i = 1; i < order.length; i++) {
          await t.page.keyboard.press('Shift+Tab');
          backward.push(await where(t));
        }
        assert.deepEqual(backward, [...order].reverse());
        // Typing now still goes to the menu, never to the page's field.
        await t.page.keyboard.press('Escape');
        assert.equal(await t.page.evaluate(() => document.getElementById('page-input').value), '');
        assert.deepEqual(await t.page.evaluate(() => window.pageLog), []);
      } finally {
        await t.close();
      }
    });
  }

  test('focus that the page pulls out of the menu comes back with the next key, which the page never gets', async () => {
    const t = await openMenuRead();
    try {
      await t.page.evaluate(() => { document.getElementById('page-input').focus(); window.pageLog.length = 0; });
      await t.page.keyboard.type('ab');
      assert.equal(await t.page.evaluate(() => document.getElementById('page-input').value), '');
      assert.equal(await focused(t), '.panel');
      await t.page.keyboard.press('Tab');
      assert.equal(await focused(t), 'close:');
      await t.page.evaluate(() => document.getElementById('page-input').focus());
      await t.page.keyboard.press('Escape');
      assert.equal(await h.menuOpen(t.page), 0);
      assert.deepEqual(await t.page.evaluate(() => window.pageLog), []);
    } finally {
      await t.close();
    }
  });

  test('no key reaches the page while the menu is open, and keys reach it again once it is closed', async () => {
    const t = await openPin();
    try {
      await t.page.keyboard.press('Escape');
      await t.page.evaluate(() => { window.pageLog.length = 0; });
      await t.page.keyboard.press('Control+Shift+Alt+KeyH');
      await h.waitText(t.page, 'A manager PIN is needed');
      // The chord's own key, down and up, stays with the menu.
      assert.deepEqual((await t.page.evaluate(() => window.pageLog)).filter((l) => /:h$/i.test(l)), []);
      await t.page.evaluate(() => { window.pageLog.length = 0; });
      await answers(t, [{ ok: false }]);
      for (const k of ['1', '2', 'Backspace', '3', 'a', 'Shift', 'Tab', 'Enter']) await t.page.keyboard.press(k);
      await h.waitFor('the refusal', async () => (await message(t)) === WRONG);
      assert.deepEqual(await pins(t), ['13']);
      await t.page.keyboard.down('x');
      assert.deepEqual(await t.page.evaluate(() => window.pageLog), []);
      await t.page.keyboard.press('Escape');
      assert.equal(await h.menuOpen(t.page), 0);
      // A key held while the menu closed comes up unseen by the page, too.
      await t.page.keyboard.up('x');
      assert.deepEqual(await t.page.evaluate(() => window.pageLog), []);
      await t.page.keyboard.press('k');
      assert.deepEqual(await t.page.evaluate(() => window.pageLog),
        ['window-capture:k', 'document:k', 'document-keypress:k', 'document-keyup:k']);
    } finally {
      await t.close();
    }
  });

  const ways = [
    ['Ctrl+Shift+Alt+H', (t) => t.page.keyboard.press('Control+Shift+Alt+KeyH')],
    ['the corner hold', async (t) => {
      await t.page.mouse.move(5, 5);
      await t.page.mouse.down();
      await t.page.clock.runFor(3000);
      await t.page.mouse.up();
    }],
    ['orvBridge.openAdmin()', (t) => t.page.evaluate(() => window.orvBridge.openAdmin())],
  ];
  for (const [name, open] of ways) {
    test(`after the page swapped its body, ${name} opens the menu again at once`, async () => {
      const t = await openMenu({ clock: true });
      try {
        await t.page.evaluate(() => {
          document.documentElement.replaceChild(document.createElement('body'), document.body);
          window.pageLog.length = 0;
        });
        assert.equal(await h.menuOpen(t.page), 0);
        // The menu that went with the old body holds no keys back.
        await t.page.keyboard.press('k');
        assert.deepEqual(await t.page.evaluate(() => window.pageLog),
          ['window-capture:k', 'document:k', 'document-keypress:k', 'document-keyup:k']);
        await open(t);
        await h.waitText(t.page, NO_PIN);
        assert.equal(await h.menuOpen(t.page), 1);
        assert.equal(await focused(t), 'printers:');
        await t.page.keyboard.press('Escape');
        assert.equal(await h.menuOpen(t.page), 0);
      } finally {
        await t.close();
      }
    });
  }
});

describe('menu screens and their failures', { skip }, () => {
  test('the menu screen: six cards, device name, version and the start-with-Windows state', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      const held = t.ipc.hold('orv_autostart');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
      const cards = await h.inMenu(t.page, (root) => [...root.querySelectorAll('.card')].map((c) =>
        [c.dataset.act, c.dataset.arg || '', c.querySelector('.card-title').textContent,
          c.querySelector('.card-desc').textContent, c.querySelector('.state') ? c.querySelector('.state').textContent : '']));
      assert.deepEqual(cards, [
        ['printers', '', 'Printers', 'Receipt printer and cash drawer for this till', ''],
        ['reload', '', 'Reload the till', 'Starts the till screen again. Bills are kept.', ''],
        ['update', '', 'Check for updates', 'Updates to this Windows app', ''],
        ['autostart', '', 'Start with Windows', 'Opens the till when the PC starts', '\u2026'],
        ['confirm', 'repair', 'Pair again', 'Connect this till with a new pairing code', ''],
        ['confirm', 'exit', 'Exit to Windows', 'Closes the till app', ''],
      ]);
      assert.equal(await focused(t), 'printers:');
      (await held.next()).resolve(false);
      await h.waitFor('Off', async () => /starts\s+Off/.test(await h.panelText(t.page)));
      await h.waitText(t.page, 'Till settings\n\nTILL-1 \u00b7 App 0.1.0 \u00b7 ' + NO_PIN);
      // The redraw replaced the focused card: its new copy has the focus.
      assert.equal(await focused(t), 'printers:');
      await h.shot(t.page, 'menu-main');
    } finally {
      await t.close();
    }
  });

  test('on Linux the cards and the exit confirmation name the computer, not Windows', async () => {
    const t = await pages.open({ url: env.site + '/device', cfg: { platform: 'linux' } });
    try {
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
      const cards = await h.inMenu(t.page, (root) => [...root.querySelectorAll('.card')].map((c) =>
        [c.dataset.act, c.querySelector('.card-title').textContent, c.querySelector('.card-desc').textContent]));
      assert.deepEqual(cards, [
        ['printers', 'Printers', 'Receipt printer and cash drawer for this till'],
        ['reload', 'Reload the till', 'Starts the till screen again. Bills are kept.'],
        ['update', 'Check for updates', 'Updates to this app'],
        ['autostart', 'Start with the computer', 'Opens the till when the PC starts'],
        ['confirm', 'Pair again', 'Connect this till with a new pairing code'],
        ['confirm', 'Exit', 'Closes the till app'],
      ]);
      await h.act(t.page, 'confirm', 'exit');
      await h.waitText(t.page, 'Exit the till?');
      assert.match(await h.panelText(t.page),
        /^Exit the till\?\s+\u00d7\s+The till closes until the app is opened again, or the PC restarts\.\s+Cancel\s+Exit$/);
      assert.doesNotMatch(await h.panelText(t.page), /Windows/);
    } finally {
      await t.close();
    }
  });

  test('start with Windows sends true while the state is unread, then the opposite of the state', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      t.ipc.fail('orv_autostart', 'not read');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, NO_PIN);
      assert.match(await h.panelText(t.page), /Start with Windows\s+Opens the till when the PC starts\s+\u2026/);
      let state = true;
      t.ipc.set('orv_autostart', (args) => { state = args.enabled; return state; });
      await h.act(t.page, 'autostart');
      await h.waitFor('On', async () => /starts\s+On/.test(await h.panelText(t.page)));
      await h.act(t.page, 'autostart');
      await h.waitFor('Off', async () => /starts\s+Off/.test(await h.panelText(t.page)));
      t.ipc.fail('orv_autostart', 'The setting could not be saved');
      await h.act(t.page, 'autostart');
      await h.waitFor('the error', async () => (await message(t)) === 'The setting could not be saved');
      assert.match(await h.panelText(t.page), /starts\s+Off/);
      assert.deepEqual(t.ipc.of('orv_autostart').map((c) => c.args),
        [{}, { enabled: true }, { enabled: false }, { enabled: true }]);
    } finally {
      await t.close();
    }
  });

  test('device info that cannot be read: the shell version, no name, and no state read', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      t.ipc.fail('orv_info', 'no info');
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, 'App 0.1.0 \u00b7 ' + NO_PIN);
      await h.waitFor('the fallback', async () => t.ipc.of('orv_info').length === 1);
      assert.doesNotMatch(await h.panelText(t.page), /TILL-1/);
      assert.match(await h.panelText(t.page), /starts\s+\u2026/);
      assert.equal(t.ipc.of('orv_autostart').length, 0);
    } finally {
      await t.close();
    }
  });

  test('a device name and version with markup are shown as text', async () => {
    const t = await pages.open({ url: env.site + '/device' });
    try {
      t.ipc.set('orv_info', { appVersion: '1.0.0<script>window.hacked=2</script>', deviceName: '<img src=x onerror="window.hacked=1">Till & "Bar"',
        os: 'Windows 11', platform: 'windows', release: true });
      await t.page.evaluate(() => window.orvBridge.openAdmin());
      await h.waitText(t.page, '<img src=x onerror="window.hacked=1">Till & "Bar" \u00b7 App 1.0.0<script>window.hacked=2</script> \u00b7 ' + NO_PIN);
      assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('img, script').length), 0);
      assert.equal(await t.page.evaluate(() => window.hacked), undefined);
    } finally {
      await t.close();
    }
  });

  const controls = [
    ['reload', [['reload']], 'orv_reload'],
    ['exit', [['confirm', 'exit'], ['do-exit']], 'orv_exit'],
    ['pair again', [['confirm', 'repair'], ['do-repair']], 'orv_repair'],
  ];
  for (const [name, clicks, cmd] of controls) {
    test(`${name}: success closes the menu, a failure shows its text and stays`, async () => {
      const t = await openMenu();
      try {
        t.ipc.fail(cmd, `<b>${name} refused</b>`);
        for (const [a, arg] of clicks) await h.act(t.page, a, arg);
        await h.waitFor('the error', async () => (await message(t)) === `<b>${name} refused</b>`);
        assert.equal(await h.menuOpen(t.page), 1);
        assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('.note b').length), 0);
        t.ipc.set(cmd, null);
        await h.act(t.page, clicks[clicks.length - 1][0], clicks[clicks.length - 1][1]);
        await h.waitFor('closed', async () => (await h.menuOpen(t.page)) === 0);
        assert.deepEqual(t.ipc.of(cmd).map((c) => c.args), [{}, {}]);
      } finally {
        await t.close();
      }
    });
  }

  test('a failure that is an exception shows its text form', async () => {
    const t = await openMenu();
    try {
      await t.page.evaluate(() => { window.__ORV_IPC__ = undefined; });
      await h.act(t.page, 'reload');
      await h.waitFor('the error', async () => (await message(t)) === 'Error: The app bridge is not ready');
    } finally {
      await t.close();
    }
  });

  test('the confirmations: texts, buttons and focus', async () => {
    const t = await openMenu();
    try {
      await h.act(t.page, 'confirm', 'exit');
      await h.waitText(t.page, 'Exit to Windows?');
      assert.match(await h.panelText(t.page),
        /^Exit to Windows\?\s+\u00d7\s+The till closes until the app is opened again, or the PC restarts\.\s+Cancel\s+Exit to Windows$/);
      assert.equal(await focused(t), 'back:');
      assert.equal(await h.inMenu(t.page, (root) => getComputedStyle(root.querySelector('[data-act=do-exit]')).backgroundColor),
        'rgb(155, 44, 44)');
      await h.shot(t.page, 'menu-confirm-exit');
      await h.act(t.page, 'back');
      await h.act(t.page, 'confirm', 'repair');
      await h.waitText(t.page, 'Pair this till again?');
      assert.match(await h.panelText(t.page), new RegExp('^Pair this till again\\?\\s+\u00d7\\s+The next screen asks for a new ' +
        'pairing code from Settings \u2192 Devices\\. Until a code is entered, this till keeps its current pairing, and ' +
        'reloading brings it back\\.\\s+Cancel\\s+Pair again$'));
      assert.equal(await focused(t), 'back:');
      await h.shot(t.page, 'menu-confirm-repair');
    } finally {
      await t.close();
    }
  });

  const updates = [
    ['no newer version', { current: '0.1.0', available: null, notes: null },
      /^Updates\s+\u00d7\s+This till is up to date \(version 0\.1\.0\)\.\s+Back$/],
    ['a newer version', { current: '0.1.0', available: '0.2.0', notes: 'Faster printing\n<script>bad()</script>' },
      /^Updates\s+\u00d7\s+Version 0\.2\.0 is ready \(this till has 0\.1\.0\)\.\s+Faster printing\n<script>bad\(\)<\/script>\s+Installing closes the till for about a minute, then it opens again by itself\. Bills are kept\.\s+Install now\s+Back$/],
    ['a newer version without notes', { current: '0.1.0', available: '0.2.0', notes: null },
      /^Updates\s+\u00d7\s+Version 0\.2\.0 is ready \(this till has 0\.1\.0\)\.\s+Installing closes/],
    ['a till the computer updates', { current: '0.1.0', available: null, notes: null, updatedBy: 'system' },
      /^Updates\s+\u00d7\s+This till is updated through the computer's own software updates\.\s+This till has version 0\.1\.0\.\s+Back$/],
    ['a failed check', new h.IpcRejection('Update server unreachable <i>'),
      /^Updates\s+\u00d7\s+Couldn't check for updates\.\s+Update server unreachable <i>\s+Back$/],
  ];
  for (const [name, reply, shown] of updates) {
    test(`updates screen: ${name}`, async () => {
      const t = await openMenu();
      try {
        const held = t.ipc.hold('orv_update_check');
        await h.act(t.page, 'update');
        await h.waitText(t.page, 'Checking for updates\u2026');
        const call = await held.next();
        if (reply instanceof h.IpcRejection) call.reject(reply.text); else call.resolve(reply);
        await h.waitFor(name, async () => shown.test(await h.panelText(t.page)));
        assert.equal(await h.inMenu(t.page, (root) => root.querySelectorAll('script, i').length), 0);
        if (name === 'a newer version') await h.shot(t.page, 'menu-update-ready');
      } finally {
        await t.close();
      }
    });
  }

  test('installing: the installing text, and a failed install shows its error', async () => {
    const t = await openMenu();
    try {
      t.ipc.set('orv_update_check', { current: '0.1.0', available: '0.2.0', notes: 'Notes' });
      const held = t.ipc.hold('orv_update_install');
      await h.act(t.page, 'update');
      await h.waitText(t.page, 'Install now');
      await h.act(t.page, 'install');
      await h.waitText(t.page, 'Installing. The till will restart by itself\u2026');
      (await held.next()).reject('An update is already being installed');
      await h.waitFor('the error', async () =>
        /Couldn't check for updates\.\s+An update is already being installed/.test(await h.panelText(t.page)));
    } finally {
      await t.close();
    }
  });

  test('a reply that arrives after the menu closed draws nothing', async () => {
    const t = await openMenu();
    try {
      const held = t.ipc.hold('orv_update_check');
      await h.act(t.page, 'update');
      await h.act(t.page, 'close');
      (await held.next()).resolve({ current: '0.1.0', available: null, notes: null });
      await t.page.waitForTimeout(100);
      assert.equal(await h.menuOpen(t.page), 0);
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('a PIN accepted after the menu was closed does not unlock the next opening', async () => {
    const t = await openPin();
    try {
      await answers(t, ['hold']);
      for (const k of ['1', '2', '3', '4']) await t.page.keyboard.press(k);
      await h.waitFor('check', async () => (await pins(t)).length === 1);
      await t.page.keyboard.press('Escape');
      await reopen(t);
      await t.page.evaluate(() => window.releaseHook({ ok: true, name: 'Ann' }));
      await h.waitFor('keys enabled', async () => /^1:on/.test(await keysDisabled(t)));
      assert.match(await h.panelText(t.page), /A manager PIN is needed/);
    } finally {
      await t.close();
    }
  });
});
