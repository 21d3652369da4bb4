// The host's page scripts in web/host/: the page side of the Qt host's invoke
// function (ipc.js joined with invoke_calls.js) over a stand-in for Qt's web
// channel, and the new-window link guard (opener.js).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';

const skip = h.chromiumMissing;
const PAGE_ORIGIN = 'http://ipc.test';
const HOST_DIR = path.join(h.ROOT, 'web', 'host');
const MARKER = '__ORV_QWEBCHANNEL__';

// Stands in for qwebchannel.js where the host puts it. The test drives it
// through window.__channel: it records what the host object is sent, keeps
// each call's return-value callback (returns, by id) and the reply
// listener, and connects only once the test has set
// window.qt.webChannelTransport (as the host's transport appears shortly
// after the document is created).
const CHANNEL_LIBRARY = `var QWebChannel = function (transport, ready) {
  var channel = window.__channel;
  channel.transports.push(transport);
  var host = {
    call: function (id, command, args, bytes, returned) {
      channel.sent.push({ id: id, command: command, args: args, bytes: bytes });
      channel.returns[id] = returned;
    },
    reply: { connect: function (listener) { channel.reply = listener; } }
  };
  setTimeout(function () { ready({ objects: { __orvHost: host } }); }, 0);
};`;

const CHANNEL_STATE = `window.__channel = { transports: [], sent: [], returns: {}, reply: null, settled: [] };`;

const IPC_TEXT = h.buildInvokeScript('ipc.js');
const LIMIT_MARKER = '__ORV_CALL_LIMIT__';
// The script as the host puts it in a page: the channel library in place,
// and the call limit when one is given (as the host gives its own).
function ipcScript(callLimit) {
  const at = IPC_TEXT.indexOf(MARKER);
  if (at < 0) throw new Error(`web/host/ipc.js has no ${MARKER} line for the channel library`);
  const text = IPC_TEXT.slice(0, at) + CHANNEL_LIBRARY + IPC_TEXT.slice(at + MARKER.length);
  if (callLimit === undefined) return text;
  if (!text.includes(LIMIT_MARKER)) throw new Error(`the invoke script has no ${LIMIT_MARKER} for the call limit`);
  return text.replace(LIMIT_MARKER, String(callLimit));
}

let browser;
before(async () => {
  if (skip) return;
  browser = await h.launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
});

// A page with ipc.js put in at document creation, served by Playwright
// itself (no network). Pages that must see the transport at once get it
// before the script runs.
function ipcPage({ transportAtOnce = false, before: extra = '', callLimit } = {}) {
  return h.servedPage(browser, {
    origin: PAGE_ORIGIN,
    path: '/page',
    body: () => '<!DOCTYPE html><title>ipc</title><a id="x">page</a>',
    scripts: [CHANNEL_STATE + extra + (transportAtOnce ? 'window.qt = { webChannelTransport: { name: "transport" } };' : ''),
      ipcScript(callLimit)],
  });
}

// Starts calls in the page; each one's outcome lands in __channel.settled.
const invoke = (page, calls) => page.evaluate((list) => {
  for (const [index, call] of list.entries()) {
    const args = call.args === 'bytes' ? new Uint8Array([1, 2]) : call.args === 'circular'
      ? (() => { const o = {}; o.self = o; return o; })() : call.args;
    const record = (how) => (value) => window.__channel.settled.push({ index, how, value });
    window.__ORV_IPC__.invoke(call.command, args).then(record('resolved'), record('rejected'));
  }
}, calls);

const channel = (page) => page.evaluate(() => ({
  sent: window.__channel.sent, settled: window.__channel.settled, connected: window.__channel.transports.length,
}));

// What the host object has been sent, once it is `count` calls.
const sentCalls = (page, count) => h.waitFor(`${count} calls sent`, async () => {
  const { sent } = await channel(page);
  return sent.length === count ? sent : null;
});

const reply = (page, id, ok, text) => page.evaluate(([i, o, t]) => window.__channel.reply(i, o, t), [id, ok, text]);

// The host's return value for the call `id`, as the channel hands it over.
const returned = (page, id, value) => page.evaluate(([i, v]) => {
  const callback = window.__channel.returns[i];
  if (typeof callback !== 'function') throw new Error(`the call ${i} took no return-value callback`);
  callback(v);
}, [id, value]);

const settle = () => new Promise((r) => setTimeout(r, 50));

describe('page side of the invoke function', { skip }, () => {
  test('calls before the channel is up wait and go out in order, with their arguments as the host reads them',
    async () => {
      const t = await ipcPage();
      try {
        await invoke(t.page, [
          { command: 'orv_info', args: { a: 1, b: 'x' } },
          { command: 'orv_alive' },
          { command: 'orv_print', args: 'bytes' },
          { command: 'orv_list', args: [1, 2] },
          { command: 42, args: {} },
        ]);
        await settle();
        assert.deepEqual((await channel(t.page)).sent, [], 'nothing is sent without a transport');
        await t.page.evaluate(() => { window.qt = { webChannelTransport: { name: 'late' } }; });
        const sent = await sentCalls(t.page, 5);
        assert.deepEqual(sent.map(({ command, args, bytes }) => ({ command, args, bytes })), [
          { command: 'orv_info', args: '{"a":1,"b":"x"}', bytes: false },
          { command: 'orv_alive', args: '{}', bytes: false },
          { command: 'orv_print', args: '', bytes: true },
          { command: 'orv_list', args: '', bytes: true },
          { command: '42', args: '{}', bytes: false },
        ]);
        // One token for the page, then a counter: ids never repeat.
        const [token] = sent[0].id.split(':');
        assert.match(token, /^[0-9a-z]{8,}$/);
        assert.deepEqual(sent.map((c) => c.id), [1, 2, 3, 4, 5].map((n) => `${token}:${n}`));
        assert.equal((await channel(t.page)).connected, 1);

        // Once connected, a call goes out at once.
        await invoke(t.page, [{ command: 'orv_status', args: { target: null } }]);
        const after = await channel(t.page);
        assert.deepEqual(after.sent[5], { id: `${token}:6`, command: 'orv_status', args: '{"target":null}', bytes: false });
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    });

  test('each reply settles the call with its id: JSON parsed, other text as it is, ok or not', async () => {
    const t = await ipcPage({ transportAtOnce: true });
    try {
      const calls = ['a', 'b', 'c', 'd', 'e'].map((command) => ({ command, args: {} }));
      await invoke(t.page, calls);
      const ids = (await sentCalls(t.page, 5)).map((s) => s.id);
      // Out of order, and with unknown and repeated ids in between.
      await reply(t.page, ids[3], false, '"Command d not allowed by ACL"');
      await reply(t.page, 'someone-else:1', true, '{"stolen":true}');
      await reply(t.page, ids[0], true, '{"appVersion":"0.1.0","n":[1,2]}');
      await reply(t.page, ids[0], false, '"a second answer"');
      await reply(t.page, ids[1], true, 'not json');
      await reply(t.page, ids[2], true, 'null');
      await reply(t.page, ids[4], false, '{"error":"offline","detail":"x"}');
      await settle();
      const settled = (await channel(t.page)).settled.sort((x, y) => x.index - y.index);
      assert.deepEqual(settled, [
        { index: 0, how: 'resolved', value: { appVersion: '0.1.0', n: [1, 2] } },
        { index: 1, how: 'resolved', value: 'not json' },
        { index: 2, how: 'resolved', value: null },
        { index: 3, how: 'rejected', value: 'Command d not allowed by ACL' },
        { index: 4, how: 'rejected', value: { error: 'offline', detail: 'x' } },
      ]);
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('a call the host answered at once settles with its return value, once; an empty one waits for the reply',
    async () => {
      const t = await ipcPage({ transportAtOnce: true });
      try {
        const cases = [
          { name: 'resolved with JSON', returns: ['+{"appVersion":"0.1.0","n":[1,2]}'],
            settled: { how: 'resolved', value: { appVersion: '0.1.0', n: [1, 2] } } },
          { name: 'resolved with null, as orv_alive', returns: ['+null'], settled: { how: 'resolved', value: null } },
          { name: 'rejected with a text', returns: ['-"Command x not allowed by ACL"'],
            settled: { how: 'rejected', value: 'Command x not allowed by ACL' } },
          { name: 'text that is not JSON', returns: ['+not json'], settled: { how: 'resolved', value: 'not json' } },
          { name: 'a reply signal after the return value is ignored', returns: ['+1'], replies: [[false, '"late"']],
            settled: { how: 'resolved', value: 1 } },
          { name: 'empty: the reply signal settles it', returns: [''], replies: [[true, '{"later":true}']],
            settled: { how: 'resolved', value: { later: true } } },
          { name: 'no value (an older host): the reply signal settles it', returns: [undefined], replies: [[false, '"x"']],
            settled: { how: 'rejected', value: 'x' } },
          { name: 'a second return value is ignored', returns: ['-"first"', '+"second"'],
            settled: { how: 'rejected', value: 'first' } },
          { name: 'neither: still waiting', returns: [''], settled: null },
        ];
        await invoke(t.page, cases.map(() => ({ command: 'orv_alive', args: {} })));
        const ids = (await sentCalls(t.page, cases.length)).map((c) => c.id);
        for (const [index, c] of cases.entries()) {
          for (const value of c.returns) await returned(t.page, ids[index], value);
          for (const [ok, text] of c.replies || []) await reply(t.page, ids[index], ok, text);
        }
        await settle();
        const settled = (await channel(t.page)).settled;
        for (const [index, c] of cases.entries()) {
          const mine = settled.filter((s) => s.index === index).map(({ how, value }) => ({ how, value }));
          assert.deepEqual(mine, c.settled ? [c.settled] : [], c.name);
        }
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    });

  test('arguments JSON cannot hold reject the call at once and send nothing', async () => {
    const t = await ipcPage({ transportAtOnce: true });
    try {
      await invoke(t.page, [{ command: 'orv_print', args: 'circular' }, { command: 'orv_info', args: {} }]);
      const c = await h.waitFor('the outcome', async () => {
        const now = await channel(t.page);
        return now.settled.length === 1 && now.sent.length === 1 ? now : null;
      });
      assert.equal(c.settled[0].index, 0);
      assert.equal(c.settled[0].how, 'rejected');
      assert.match(c.settled[0].value, /^TypeError: .*circular/i);
      assert.equal(c.sent[0].command, 'orv_info');
    } finally {
      await t.close();
    }
  });

  test('argument text over the host\'s limit is refused with the host\'s text and never sent', async () => {
    // With a limit of 20 bytes: the JSON text {"a":"…"} has 8 bytes around
    // the text, so 12 bytes of text fit and 13 do not.
    const t = await ipcPage({ transportAtOnce: true, callLimit: 20 });
    try {
      const cases = [
        { name: 'twelve ASCII bytes fit', args: { a: 'x'.repeat(12) }, sent: true },
        { name: 'thirteen do not', args: { a: 'x'.repeat(13) }, sent: false },
        { name: 'a text far over the limit, refused before its JSON is made', args: { a: 'x'.repeat(5000) }, sent: false },
        { name: 'six two-byte letters fit (14 units, 20 bytes)', args: { a: '\u00e9'.repeat(6) }, sent: true },
        { name: 'seven do not (15 units, 22 bytes)', args: { a: '\u00e9'.repeat(7) }, sent: false },
        { name: 'four three-byte letters fit', args: { a: '\u20ac'.repeat(4) }, sent: true },
        { name: 'three emoji fit (4 bytes each)', args: { a: '\u{1F600}'.repeat(3) }, sent: true },
        { name: 'escapes count as written', args: { a: '"'.repeat(7) }, sent: false },
        { name: 'many short members add up', args: Object.fromEntries([...'abcdefg'].map((k) => [k, 1])), sent: false },
        { name: 'an object with toJSON is judged by its JSON', args: 'toJSON', sent: true },
        { name: 'bytes carry no argument text', args: 'bytes', sent: true },
        { name: 'a getter that throws rejects with its error', args: 'throwing', sent: false,
          answer: 'Error: no reading' },
      ];
      await t.page.evaluate((list) => {
        for (const [index, c] of list.entries()) {
          const args = c.args === 'bytes' ? new Uint8Array(100)
            : c.args === 'toJSON' ? { big: 'x'.repeat(100), toJSON() { return { small: 1 }; } }
              : c.args === 'throwing' ? { get a() { throw new Error('no reading'); } } : c.args;
          const record = (how) => (value) => window.__channel.settled.push({ index, how, value });
          window.__ORV_IPC__.invoke('orv_print', args).then(record('resolved'), record('rejected'));
        }
      }, cases);
      const expectedSent = cases.filter((c) => c.sent).length;
      const refusedCount = cases.length - expectedSent;
      const now = await h.waitFor('the refusals', async () => {
        const c = await channel(t.page);
        return c.sent.length === expectedSent && c.settled.length === refusedCount ? c : null;
      });
      const refused = new Set(now.settled.map((s) => s.index));
      cases.forEach((c, index) => assert.equal(!refused.has(index), c.sent, c.name));
      for (const s of now.settled) {
        assert.equal(s.how, 'rejected', cases[s.index].name);
        assert.equal(s.value, cases[s.index].answer ||
          'invalid args for command `orv_print`: the argument text is over the limit of 20 bytes', cases[s.index].name);
      }
      assert.equal(now.sent.find((c) => c.args.includes('small')).args, '{"small":1}');
      assert.deepEqual(t.errors, []);
    } finally {
      await t.close();
    }
  });

  test('without a limit from the host, a large call goes out and the host judges it', async () => {
    const t = await ipcPage({ transportAtOnce: true });
    try {
      await invoke(t.page, [{ command: 'orv_print', args: { dataB64: 'A'.repeat(3 << 20) } }]);
      const [sent] = await sentCalls(t.page, 1);
      assert.equal(sent.args.length, (3 << 20) + 14);
    } finally {
      await t.close();
    }
  });

  test('the function is fixed, frozen and hidden, the channel library stays out of the globals, and a second run changes nothing',
    async () => {
      const t = await ipcPage({ transportAtOnce: true });
      try {
        const got = await t.page.evaluate((script) => {
          const before = window.__ORV_IPC__;
          const d = Object.getOwnPropertyDescriptor(window, '__ORV_IPC__');
          (0, eval)(script); // as a second injection would run it
          return {
            same: window.__ORV_IPC__ === before,
            writable: d.writable,
            enumerable: d.enumerable,
            configurable: d.configurable,
            frozen: Object.isFrozen(before),
            keys: Object.keys(before),
            library: typeof window.QWebChannel,
            connected: window.__channel.transports.length,
          };
        }, ipcScript());
        await settle();
        assert.deepEqual(got, { same: true, writable: false, enumerable: false, configurable: false, frozen: true,
          keys: ['invoke'], library: 'undefined', connected: 1 });
        assert.equal((await channel(t.page)).connected, 1, 'the second run connected again');
      } finally {
        await t.close();
      }
    });

  test('each page gets its own token', async () => {
    const tokens = [];
    for (let i = 0; i < 2; i++) {
      const t = await ipcPage({ transportAtOnce: true });
      try {
        await invoke(t.page, [{ command: 'orv_alive' }]);
        const [sent] = await sentCalls(t.page, 1);
        tokens.push(sent.id.split(':')[0]);
      } finally {
        await t.close();
      }
    }
    assert.notEqual(tokens[0], tokens[1]);
  });
});

// A page with opener.js and a recording invoke function; the page's own
// last click listener notes whether the guard took the click, then keeps
// the page where it is.
const OPENER_PAGE = `(() => {
  window.__opened = [];
  Object.defineProperty(window, '__ORV_IPC__', { value: { invoke(command, args) {
    window.__opened.push({ command, args });
    return Promise.reject(new Error('refused'));
  } } });
})();`;

const OPENER_CASES = [
  { what: 'a new-window link', html: '<a href="https://shop.example/a?b=1" target="_blank">x</a>',
    opens: 'https://shop.example/a?b=1' },
  { what: 'a relative new-window link', html: '<a href="/help#top" target="_blank">x</a>', opens: 'http://ipc.test/help#top' },
  { what: 'a mailto link in a new window', html: '<a href="mailto:till@shop.example" target="_blank">x</a>',
    opens: 'mailto:till@shop.example' },
  { what: 'a tel link in a new window', html: '<a href="tel:+441234" target="_blank">x</a>', opens: 'tel:+441234' },
  { what: 'a Ctrl click on a plain link', html: '<a href="https://shop.example/">x</a>', ctrlKey: true,
    opens: 'https://shop.example/' },
  { what: 'a Shift click on a plain link', html: '<a href="https://shop.example/">x</a>', shiftKey: true,
    opens: 'https://shop.example/' },
  { what: 'a click on text inside a new-window link', html: '<a href="https://shop.example/" target="_blank"><b>x</b></a>',
    on: 'b', opens: 'https://shop.example/' },
  { what: 'an SVG new-window link',
    html: '<svg><a href="https://shop.example/svg" target="_blank"><text y="10">x</text></a></svg>', on: 'text',
    opens: 'https://shop.example/svg' },
  { what: 'a plain click on a plain link', html: '<a href="https://shop.example/">x</a>', opens: null },
  { what: 'a javascript link in a new window', html: '<a href="javascript:void 0" target="_blank">x</a>', opens: null },
  { what: 'a file link in a new window', html: '<a href="file:///etc/passwd" target="_blank">x</a>', opens: null },
  { what: 'a link the page already handled', html: '<a href="https://shop.example/" target="_blank">x</a>',
    pagePrevents: true, opens: null },
  { what: 'a middle-button click', html: '<a href="https://shop.example/" target="_blank">x</a>', button: 1, opens: null },
  { what: 'an Alt click', html: '<a href="https://shop.example/" target="_blank">x</a>', altKey: true, opens: null },
  { what: 'a Meta click', html: '<a href="https://shop.example/" target="_blank">x</a>', metaKey: true, opens: null },
  { what: 'an address that is not a URL', html: '<a href="http://[nope" target="_blank">x</a>', opens: null },
  { what: 'a click outside any link', html: '<span>x</span>', opens: null },
];

describe('new-window link guard', { skip }, () => {
  test('clicks that would open a window hand http, https, mailto and tel addresses to the opener command; others pass',
    async () => {
      const { page, errors, close } = await h.servedPage(browser, {
        origin: PAGE_ORIGIN,
        path: '/page',
        body: () => '<!DOCTYPE html><title>links</title><main></main>',
        scripts: [OPENER_PAGE, fs.readFileSync(path.join(HOST_DIR, 'opener.js'), 'utf8')],
      });
      try {
        for (const c of OPENER_CASES) {
          const got = await page.evaluate((one) => {
            const main = document.querySelector('main');
            main.innerHTML = one.html;
            const target = main.querySelector(one.on || 'a, span');
            if (one.pagePrevents) target.closest('a').addEventListener('click', (e) => e.preventDefault(), { once: true });
            let taken = null;
            window.addEventListener('click', (e) => { taken = e.defaultPrevented; e.preventDefault(); }, { once: true });
            window.__opened.length = 0;
            target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true,
              button: one.button || 0, ctrlKey: !!one.ctrlKey, shiftKey: !!one.shiftKey,
              altKey: !!one.altKey, metaKey: !!one.metaKey }));
            return { taken, opened: window.__opened.slice() };
          }, c);
          if (c.opens === null) {
            assert.deepEqual(got.opened, [], c.what);
            assert.equal(got.taken, !!c.pagePrevents, `${c.what}: the click's default action`);
          } else {
            assert.deepEqual(got.opened, [{ command: 'plugin:opener|open_url', args: { url: c.opens } }], c.what);
            assert.equal(got.taken, true, `${c.what}: the click must open nothing itself`);
          }
        }
        await new Promise((r) => setTimeout(r, 50));
        assert.deepEqual(errors, [], 'a refused opener call must not surface as a page error');
        assert.equal(page.url(), `${PAGE_ORIGIN}/page`);
      } finally {
        await close();
      }
    });
});
