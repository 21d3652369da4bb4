// The page side of the WebView2 host's invoke function (webview2_ipc.js
// joined with invoke_calls.js) over a stand-in for window.chrome.webview
// that the test drives: it records each web message the page posts and
// delivers the host's replies as message events, the way the engine does
// for PostWebMessageAsJson.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';

const skip = h.chromiumMissing;
const ORIGIN = 'http://orvtill.test';
const SCRIPT = h.buildInvokeScript('webview2_ipc.js');

// Put into every frame before the invoke script, as the engine provides
// chrome.webview before any script runs. Outcomes of the calls a test starts
// land in window.__webview.settled.
const STAND_IN = `(() => {
  const webview = new EventTarget();
  const state = { sent: [], settled: [], posts: 0 };
  webview.postMessage = function (message) {
    state.posts++;
    if (state.refuse) throw new Error(state.refuse);
    state.sent.push(JSON.parse(JSON.stringify(message)));
  };
  state.reply = (data) => webview.dispatchEvent(new MessageEvent('message', { data }));
  Object.defineProperty(window, '__webview', { value: state });
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
})();`;

const PAGES = {
  '/page': '<!DOCTYPE html><title>page</title><p>till</p>',
  '/framed': '<!DOCTYPE html><title>framed</title><iframe src="/page"></iframe><iframe src="/page"></iframe>',
};

let browser;
before(async () => {
  if (skip) return;
  browser = await h.launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
});

// A page served by Playwright itself (no network) with the invoke script put
// in at document creation, after the stand-in unless `webview` is false.
function webviewPage({ path = '/page', webview = true } = {}) {
  return h.servedPage(browser, { origin: ORIGIN, path, body: (pathname) => PAGES[pathname] || '',
    scripts: webview ? [STAND_IN, SCRIPT] : [SCRIPT] });
}

// Starts calls in the page; each one's outcome lands in __webview.settled.
const invoke = (page, calls) => page.evaluate((list) => {
  const argument = (args) => {
    if (args === 'bytes') return new Uint8Array([1, 2]);
    if (args === 'circular') { const o = {}; o.self = o; return o; }
    if (args === 'bigint') return { n: BigInt(1) };
    return args;
  };
  for (const call of list) {
    const record = (how) => (value) => window.__webview.settled.push({ tag: call.tag, how, value });
    window.__ORV_IPC__.invoke(call.command, argument(call.args)).then(record('resolved'), record('rejected'));
  }
}, calls);

const state = (page) => page.evaluate(() => ({ sent: window.__webview.sent, settled: window.__webview.settled }));

const sentCalls = (page, count) => h.waitFor(`${count} messages posted`, async () => {
  const { sent } = await state(page);
  return sent.length === count ? sent : null;
});

const reply = (page, data) => page.evaluate((d) => window.__webview.reply(d), data);

// Replies are delivered synchronously; a short pause lets promise reactions run.
const settle = () => new Promise((r) => setTimeout(r, 50));

const bySettledTag = (settled) => [...settled].sort((x, y) => x.tag.localeCompare(y.tag));

describe('page side of the WebView2 invoke function', { skip }, () => {
  test('each call is one web message in the host\'s format, with the arguments as the host reads them', async () => {
    const t = await webviewPage();
    try {
      await invoke(t.page, [
        { tag: 'a', command: 'orv_info', args: { a: 1, b: 'x', c: [true, null] } },
        { tag: 'b', command: 'orv_alive' },
        { tag: 'c', command: 'orv_print', args: 'bytes' },
        { tag: 'd', command: 'orv_list', args: [1, 2] },
        { tag: 'e', command: 42, args: {} },
        { tag: 'f', command: 'orv_status', args: { text: 'caf\u00e9 "\u20ac"\n' } },
      ]);
      const sent = await sentCalls(t.page, 6);
      assert.deepEqual(sent.map(({ command, args, bytes }) => ({ command, args, bytes })), [
        { command: 'orv_info', args: '{"a":1,"b":"x","c":[true,null]}', bytes: false },
        { command: 'orv_alive', args: '{}', bytes: false },
        { command: 'orv_print', args: '', bytes: true },
        { command: 'orv_list', args: '', bytes: true },
        { command: '42', args: '{}', bytes: false },
        { command: 'orv_status', args: '{"text":"caf\u00e9 \\"\u20ac\\"\\n"}', bytes: false },
      ]);
      for (const message of sent) assert.deepEqual(Object.keys(message), ['id', 'command', 'args', 'bytes']);
      // One token for the page, then a counter: ids never repeat.
      const [token] = sent[0].id.split(':');
      assert.match(token, /^[0-9a-z]{8,}$/);
      assert.deepEqual(sent.map((c) => c.id), [1, 2, 3, 4, 5, 6].map((n) => `${token}:${n}`));
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('replies settle the call with their id, in any order; unknown, repeated and malformed replies are ignored',
    async () => {
      const t = await webviewPage();
      try {
        await invoke(t.page, ['a', 'b', 'c', 'd', 'e', 'f'].map((tag) => ({ tag, command: `orv_${tag}`, args: {} })));
        const ids = (await sentCalls(t.page, 6)).map((s) => s.id);
        const replies = [
          { id: ids[3], ok: false, value: 'Command orv_d not allowed by ACL' },
          { id: `${ids[0].split(':')[0]}:99`, ok: true, value: 'never sent' },
          { id: 'someone-else:1', ok: true, value: { stolen: true } },
          // Not a reply: the call waits on.
          null, 'text', [ids[5], true], { id: ids[5] }, { id: ids[5], ok: 'yes', value: 1 },
          { id: 6, ok: true, value: 1 },
          { id: ids[0], ok: true, value: { appVersion: '0.1.0', n: [1, 2] } },
          { id: ids[0], ok: false, value: 'a second answer' },
          { id: ids[1], ok: true },
          { id: ids[2], ok: true, value: null },
          { id: ids[4], ok: false, value: { error: 'offline', detail: 'x' } },
        ];
        for (const r of replies) await reply(t.page, r);
        await settle();
        assert.deepEqual(bySettledTag((await state(t.page)).settled), [
          { tag: 'a', how: 'resolved', value: { appVersion: '0.1.0', n: [1, 2] } },
          { tag: 'b', how: 'resolved', value: null },
          { tag: 'c', how: 'resolved', value: null },
          { tag: 'd', how: 'rejected', value: 'Command orv_d not allowed by ACL' },
          { tag: 'e', how: 'rejected', value: { error: 'offline', detail: 'x' } },
        ]);
        // The call left waiting still takes its real reply.
        await reply(t.page, { id: ids[5], ok: true, value: 'late' });
        await settle();
        const last = (await state(t.page)).settled.at(-1);
        assert.deepEqual(last, { tag: 'f', how: 'resolved', value: 'late' });
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    });

  test('a call the host never answers stays pending without an error, and later calls still work', async () => {
    const t = await webviewPage();
    try {
      await invoke(t.page, [{ tag: 'lost', command: 'orv_print', args: {} }]);
      await sentCalls(t.page, 1);
      await settle();
      await invoke(t.page, [{ tag: 'next', command: 'orv_alive' }]);
      const [, second] = await sentCalls(t.page, 2);
      await reply(t.page, { id: second.id, ok: true, value: null });
      await settle();
      assert.deepEqual((await state(t.page)).settled, [{ tag: 'next', how: 'resolved', value: null }]);
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('arguments JSON cannot hold, or a message the engine refuses, reject the call at once', async () => {
    const t = await webviewPage();
    try {
      await invoke(t.page, [
        { tag: 'a', command: 'orv_print', args: 'circular' },
        { tag: 'b', command: 'orv_print', args: 'bigint' },
        { tag: 'c', command: 'orv_info', args: {} },
      ]);
      const [sent] = await sentCalls(t.page, 1);
      assert.equal(sent.command, 'orv_info');
      await t.page.evaluate(() => { window.__webview.refuse = 'the engine refused the message'; });
      await invoke(t.page, [{ tag: 'd', command: 'orv_alive' }]);
      const settled = await h.waitFor('three outcomes', async () => {
        const now = (await state(t.page)).settled;
        return now.length === 3 ? bySettledTag(now) : null;
      });
      assert.deepEqual(settled.map((s) => [s.tag, s.how]), [['a', 'rejected'], ['b', 'rejected'], ['d', 'rejected']]);
      assert.match(settled[0].value, /^TypeError: .*circular/i);
      assert.match(settled[1].value, /^TypeError: .*BigInt/i);
      assert.equal(settled[2].value, 'Error: the engine refused the message');
      // Once the engine takes messages again, calls go through.
      await t.page.evaluate(() => { window.__webview.refuse = null; });
      await invoke(t.page, [{ tag: 'e', command: 'orv_alive' }]);
      const [, again] = await sentCalls(t.page, 2);
      assert.equal(again.command, 'orv_alive');
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('the page can neither replace the function nor reach its calls through chrome.webview', async () => {
    const t = await webviewPage();
    try {
      const got = await t.page.evaluate((script) => {
        'use strict';
        const before = window.__ORV_IPC__;
        const d = Object.getOwnPropertyDescriptor(window, '__ORV_IPC__');
        const attempts = [
          () => { window.__ORV_IPC__ = { invoke: () => Promise.resolve('fake') }; },
          () => { Object.defineProperty(window, '__ORV_IPC__', { value: {} }); },
          () => { if (!delete window.__ORV_IPC__) throw new TypeError('kept'); },
          () => { before.invoke = () => Promise.resolve('fake'); },
        ].map((attempt) => { try { attempt(); return 'allowed'; } catch (e) { return e.name; } });
        // A page taking over chrome.webview after the script ran sees nothing.
        const seen = [];
        window.chrome.webview.postMessage = (m) => seen.push(m);
        (0, eval)(script); // as a second injection would run it
        window.__ORV_IPC__.invoke('orv_alive');
        return {
          same: window.__ORV_IPC__ === before,
          writable: d.writable,
          enumerable: d.enumerable,
          configurable: d.configurable,
          frozen: Object.isFrozen(before),
          keys: Object.keys(before),
          attempts,
          seen: seen.length,
          posts: window.__webview.posts,
        };
      }, SCRIPT);
      assert.deepEqual(got, { same: true, writable: false, enumerable: false, configurable: false, frozen: true,
        keys: ['invoke'], attempts: ['TypeError', 'TypeError', 'TypeError', 'TypeError'], seen: 0, posts: 1 });
      // The second run added no second listener: the reply settles the call once.
      const [sent] = await sentCalls(t.page, 1);
      await reply(t.page, { id: sent.id, ok: true, value: 1 });
      await settle();
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('frames get no invoke function and post nothing; the main frame does', async () => {
    const t = await webviewPage({ path: '/framed' });
    try {
      await h.waitFor('both frames loaded', async () => t.page.frames().length === 3);
      const frames = t.page.frames().filter((f) => f !== t.page.mainFrame());
      for (const frame of frames) {
        await frame.waitForLoadState();
        assert.deepEqual(await frame.evaluate(() => ({
          ipc: 'invoke' in (window.__ORV_IPC__ || {}),
          webview: !!(window.chrome && window.chrome.webview),
          posts: window.__webview.posts,
        })), { ipc: false, webview: true, posts: 0 });
      }
      assert.equal(await t.page.evaluate(() => typeof window.__ORV_IPC__.invoke), 'function');
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('a page without chrome.webview gets no invoke function and no error', async () => {
    const t = await webviewPage({ webview: false });
    try {
      assert.equal(await t.page.evaluate(() => 'invoke' in (window.__ORV_IPC__ || {})), false);
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });
});
