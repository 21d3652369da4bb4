// The start page: probing the till site, the retry schedule, where it goes,
// its files, and its light and dark looks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';

const skip = h.chromiumMissing;
let env;
let silent;
let browser;

before(async () => {
  if (skip) return;
  env = await h.startServers();
  silent = await h.startSilentSite();
  browser = await h.launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (silent) await silent.close();
  if (env) await env.stop();
});

// Test instrument: every text the status and detail lines are given, and
// every change of the retry button's visibility, with the page's clock time.
const START_LOG = `(() => {
  const log = [];
  Object.defineProperty(window, '__startLog', { value: log });
  const push = log.push.bind(log);
  log.push = (e) => { push(e); window.__orvTestLog(e); };
  new MutationObserver((records) => {
    for (const r of records) {
      const id = r.target.id;
      if (r.type === 'attributes' && id === 'retry') log.push([Date.now(), 'retry', r.target.hidden ? 'hidden' : 'shown']);
      if (r.type !== 'childList' || (id !== 'status' && id !== 'detail')) continue;
      if (r.addedNodes.length) for (const n of r.addedNodes) log.push([Date.now(), id, n.data]);
      else log.push([Date.now(), id, '']);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
})();`;

// Opens the start page whose till site is `site` (an origin).
// The local origin's policy lets the page reach that site, as the program's does.
async function start(site, query = '', opts = {}) {
  env.localState.siteOrigin = site;
  const t = await h.openPage(browser, env, { before: START_LOG, cfg: { origin: site }, ...opts });
  // Everything the browser reports as an error from the first moment on,
  // except the refused connection a probe of a dead site is meant to meet.
  t.consoleErrors = [];
  t.page.on('console', (m) => {
    if (m.type() === 'error' && m.text() !== 'Failed to load resource: net::ERR_CONNECTION_REFUSED') t.consoleErrors.push(m.text());
  });
  await t.page.addInitScript({
    content: `document.addEventListener('securitypolicyviolation', (e) => window.__orvTestLog(['policy', e.violatedDirective, e.blockedURI]));`,
  });
  await t.page.goto(env.local + '/index.html' + query);
  return t;
}

const lines = (t) => t.page.evaluate(() => ({
  status: document.getElementById('status').textContent,
  detail: document.getElementById('detail').hidden ? null : document.getElementById('detail').textContent,
  retry: !document.getElementById('retry').hidden,
}));
const log = (t) => t.page.evaluate(() => window.__startLog.slice());
const wait = (left) => `Check this PC's internet connection. Trying again in ${left} s.`;

async function waitDetail(t, text) {
  await h.waitFor(`detail "${text}"`, async () => (await lines(t)).detail === text);
}

describe('reaching the till site', { skip }, () => {
  test('a normal start shows "Starting…", then "Opening the till…", and lands on /device', async () => {
    const t = await start(env.site, '');
    try {
      await t.page.waitForURL(env.site + '/device', { timeout: 5000 });
      await h.waitFor('the log', async () => t.log.some((e) => e[2] === 'Opening the till\u2026'));
      const texts = t.log.filter((e) => e[1] === 'status').map((e) => e[2]);
      // The text as written in the page, then the script's own.
      assert.deepEqual(texts, ['Starting\u2026', 'Starting\u2026', 'Opening the till\u2026']);
      // History holds no start page to go back to: behind the till page is
      // the blank page the browser opened with.
      await t.page.goBack();
      assert.equal(t.page.url(), 'about:blank');
      const probe = env.siteState.probes.at(-1);
      assert.match(probe, /^\?shell-check=\d+$/);
    } finally {
      await t.close();
    }
  });

  const nexts = [
    ['no next', '', '/device'],
    ['an empty next', '?next=', '/device'],
    ['a path with a query', '?next=' + encodeURIComponent('/bills/open?table=4&x=%20y'), '/bills/open?table=4&x=%20y'],
    ['a relative path', '?next=bills/7', '/bills/7'],
    ['a full URL on the site', null, '/tables#t2'],
    ['a full URL on another origin', 'foreign', '/device'],
    ['a protocol-relative URL elsewhere', '?next=' + encodeURIComponent('//127.0.0.2:9/x'), '/device'],
    ['a script URL', '?next=' + encodeURIComponent('javascript:alert(1)'), '/device'],
    ['a URL that does not parse', '?next=' + encodeURIComponent('http://[bad/'), '/device'],
  ];
  for (const [name, query, lands] of nexts) {
    test(`${name} lands on ${lands}`, async () => {
      const q = query === null ? '?next=' + encodeURIComponent(env.site + '/tables#t2')
        : query === 'foreign' ? '?next=' + encodeURIComponent(env.foreign + '/bills') : query;
      const t = await start(env.site, q);
      try {
        await t.page.waitForURL((u) => u.origin === env.site, { timeout: 5000 });
        const url = new URL(t.page.url());
        assert.equal(url.pathname + url.search + url.hash, lands);
      } finally {
        await t.close();
      }
    });
  }

  const statuses = [500, 404];
  for (const code of statuses) {
    test(`a probe answered with ${code} counts as reachable`, async () => {
      env.siteState.probe = code;
      const t = await start(env.site);
      try {
        await t.page.waitForURL(env.site + '/device', { timeout: 5000 });
      } finally {
        env.siteState.probe = 'ok';
        await t.close();
      }
    });
  }

  test('without the shell facts the built-in site origin is used', async () => {
    const t = await h.openPage(browser, env, { before: START_LOG, cfg: { localOrigin: 'http://127.0.0.1:1' } });
    env.localState.siteOrigin = 'https://till.orvane.example';
    try {
      const seen = [];
      await t.page.route('https://till.orvane.example/**', (route) => {
        seen.push(new URL(route.request().url()).pathname);
        return route.fulfill({ status: 200, contentType: 'text/html', body: '<title>site</title>' });
      });
      await t.page.goto(env.local + '/index.html?next=/bills');
      await t.page.waitForURL('https://till.orvane.example/bills', { timeout: 5000 });
      assert.deepEqual(seen, ['/build.json', '/bills']);
    } finally {
      await t.close();
    }
  });
});

describe('waiting for the till site', { skip }, () => {
  test('unreachable: counts 5 … 0, then waits of 10, 20, 30 and 30 seconds', async () => {
    const t = await start(env.dead, '', { clock: true });
    try {
      for (const w of [5, 10, 20, 30]) {
        await waitDetail(t, wait(w));
        assert.equal((await lines(t)).status, "Can't reach Orvane");
        assert.equal((await lines(t)).retry, true);
        const from = (await log(t)).length;
        await t.page.clock.runFor(w * 1000);
        await h.waitFor('the next attempt', async () => (await log(t)).slice(from).some((e) => e[2] === 'Connecting\u2026'));
        const steps = (await log(t)).slice(from);
        const counted = steps.filter((e) => e[1] === 'detail' && e[2]).map((e) => e[2]);
        const expected = [];
        for (let left = w - 1; left >= 0; left--) expected.push(wait(left));
        assert.deepEqual(counted.slice(0, w), expected);
        // One step a second; the new attempt right after "0 s".
        const times = steps.filter((e) => e[1] === 'detail' && e[2]).slice(0, w).map((e) => e[0]);
        for (let i = 1; i < times.length; i++) assert.equal(times[i] - times[i - 1], 1000);
        const zero = steps.findIndex((e) => e[2] === wait(0));
        const next = steps.findIndex((e) => e[2] === 'Connecting\u2026');
        assert.ok(next > zero && steps[next][0] === steps[zero][0]);
      }
      // Every further attempt waits 30 seconds.
      await waitDetail(t, wait(30));
      const attempts = (await log(t)).filter((e) => e[1] === 'status' && e[2] === 'Connecting\u2026').length;
      assert.equal(attempts, 4);
      await h.shot(t.page, 'start-unreachable-light');
    } finally {
      await t.close();
    }
  });

  test('a probe without an answer gives up after 8000 ms; "Try again now" starts at once and lengthens the wait', async () => {
    const t = await start(silent.origin, '', { clock: true });
    try {
      await h.waitFor('the probe', async () => silent.state.probes.length === 1);
      await t.page.clock.runFor(7999);
      assert.deepEqual(await lines(t), { status: 'Starting\u2026', detail: null, retry: false });
      await t.page.clock.runFor(1);
      await waitDetail(t, wait(5));
      assert.equal((await lines(t)).retry, true);
      await t.page.clock.runFor(2000);
      await waitDetail(t, wait(3));
      await t.page.click('#retry');
      await h.waitFor('the second probe', async () => silent.state.probes.length === 2);
      assert.deepEqual(await lines(t), { status: 'Connecting\u2026', detail: null, retry: false });
      // The pending countdown was cleared: nothing happens until the probe gives up.
      await t.page.clock.runFor(7999);
      assert.deepEqual(await lines(t), { status: 'Connecting\u2026', detail: null, retry: false });
      await t.page.clock.runFor(1);
      await waitDetail(t, wait(10));
      assert.notEqual(silent.state.probes[0], silent.state.probes[1]);
    } finally {
      await t.close();
    }
  });

  test('the system going online during a countdown starts an attempt at once', async () => {
    const t = await start(env.dead, '', { clock: true });
    try {
      await waitDetail(t, wait(5));
      await t.page.clock.runFor(1000);
      await waitDetail(t, wait(4));
      await t.context.setOffline(true);
      await t.context.setOffline(false);
      await waitDetail(t, wait(10));
      const statuses = (await log(t)).filter((e) => e[1] === 'status').map((e) => e[2]);
      assert.deepEqual(statuses.filter((s) => s !== "Can't reach Orvane"), ['Starting\u2026', 'Starting\u2026', 'Connecting\u2026']);
    } finally {
      await t.close();
    }
  });

  const whys = [
    ['unresponsive', true],
    ['crash', true],
    ['offline', false],
    ['reload', false],
  ];
  for (const [why, notice] of whys) {
    test(`why=${why} ${notice ? 'shows the stopped-responding notice for 1500 ms' : 'starts with "Connecting…"'}`, async () => {
      const t = await start(env.dead, `?why=${why}&next=/bills`, { clock: true });
      try {
        if (notice) {
          assert.deepEqual(await lines(t), { status: 'The till stopped responding', detail: 'Opening it again\u2026', retry: false });
          await t.page.clock.runFor(1499);
          assert.deepEqual(await lines(t), { status: 'The till stopped responding', detail: 'Opening it again\u2026', retry: false });
          await t.page.clock.runFor(1);
        }
        await waitDetail(t, wait(5));
        const statuses = (await log(t)).filter((e) => e[1] === 'status').map((e) => e[2]);
        assert.deepEqual(statuses, [
          'Starting\u2026', // the page as written
          ...(notice ? ['The till stopped responding'] : []),
          'Connecting\u2026', "Can't reach Orvane",
        ]);
      } finally {
        await t.close();
      }
    });
  }

  test('the menu opens on the start page with a corner hold and asks for no PIN', async () => {
    const t = await start(env.dead, '', { clock: true });
    try {
      await waitDetail(t, wait(5));
      await t.page.mouse.move(20, 20);
      await t.page.mouse.down();
      await t.page.clock.runFor(3000);
      await h.waitText(t.page, 'This screen is not a paired till, so no PIN is needed');
      await t.page.mouse.up();
    } finally {
      await t.close();
    }
  });
});

describe('start page files and looks', { skip }, () => {
  const schemes = [
    ['light', { ground: 'rgb(246, 242, 234)', ink: 'rgb(35, 32, 27)', ink2: 'rgb(111, 102, 91)', line: 'rgb(221, 212, 197)', accent: 'rgb(47, 111, 94)' }],
    ['dark', { ground: 'rgb(24, 22, 19)', ink: 'rgb(241, 235, 225)', ink2: 'rgb(168, 158, 144)', line: 'rgb(58, 53, 46)', accent: 'rgb(111, 191, 166)' }],
  ];
  for (const [scheme, c] of schemes) {
    test(`in the ${scheme} scheme the page uses the ${scheme} colours`, async () => {
      const t = await start(env.dead, '', { colorScheme: scheme });
      try {
        await waitDetail(t, wait(5));
        const got = await t.page.evaluate(() => {
          const cs = (sel) => getComputedStyle(document.querySelector(sel));
          return {
            ink: cs('body').color,
            ink2: [cs('#detail').color, cs('.hint').color],
            line: cs('kbd').borderTopColor,
            accent: cs('.mark').backgroundColor,
            retry: [cs('#retry').backgroundColor, cs('#retry').color, cs('#retry').borderTopColor],
            icon: cs('.mark').backgroundImage.endsWith('/icon.png")'),
          };
        });
        // The ground fills the window, from its corner to the text's side.
        got.ground = [await h.pixelAt(t.page, 1, 1), await h.pixelAt(t.page, 20, 300)];
        assert.deepEqual(got, { ground: [c.ground, c.ground], ink: c.ink, ink2: [c.ink2, c.ink2], line: c.line,
          accent: c.accent, retry: [c.ink, c.ground, c.ink], icon: true });
        await h.shot(t.page, `start-${scheme}`);
        assert.deepEqual(t.errors, []);
      } finally {
        await t.close();
      }
    });
  }

  test('the page structure, under the page policy, with no policy violations', async () => {
    const t = await start(env.dead, '');
    try {
      await waitDetail(t, wait(5));
      const got = await t.page.evaluate(() => {
        const main = document.querySelector('main');
        return {
          lang: document.documentElement.lang,
          title: document.title,
          charset: document.characterSet,
          viewport: document.querySelector('meta[name=viewport]').content,
          main: [main.className, main.getAttribute('aria-live')],
          children: [...main.children].map((e) => `${e.tagName}.${e.className}#${e.id}`),
          mark: [document.querySelector('.mark').getAttribute('aria-hidden'), document.querySelector('.mark').textContent],
          h1: document.querySelector('h1').textContent,
          retry: [document.getElementById('retry').type, document.getElementById('retry').textContent],
          hint: document.querySelector('.hint').textContent,
          keys: [...document.querySelectorAll('.hint kbd')].map((k) => k.textContent),
          // The style sheet in the head; the script last in the body.
          headFiles: [...document.head.querySelectorAll('script, link[rel=stylesheet]')]
            .map((e) => e.getAttribute('src') || e.getAttribute('href')),
          bodyEnd: [...document.body.children].slice(-1).map((e) => `${e.tagName}:${e.getAttribute('src')}`),
          hiddenDisplay: getComputedStyle(document.getElementById('retry')).display,
        };
      });
      assert.deepEqual(got, {
        lang: 'en-GB',
        title: 'Orvane Till',
        charset: 'UTF-8',
        viewport: 'width=device-width, initial-scale=1',
        main: ['start', 'polite'],
        children: ['DIV.mark#', 'H1.#', 'P.status#status', 'P.detail#detail', 'BUTTON.retry#retry', 'P.hint#'],
        mark: ['true', ''],
        h1: 'Orvane Till',
        retry: ['button', 'Try again now'],
        hint: 'Till settings: Ctrl Shift Alt H, or hold the top-left corner',
        keys: ['Ctrl', 'Shift', 'Alt', 'H'],
        headFiles: ['start.css'],
        bodyEnd: ['SCRIPT:start.js'],
        hiddenDisplay: 'block',
      });
      assert.deepEqual(t.log.filter((e) => e[0] === 'policy'), []);
      assert.deepEqual(t.consoleErrors, []);
    } finally {
      await t.close();
    }
  });

  test('index.html holds no inline script or style, and starts hidden parts hidden', () => {
    const html = fs.readFileSync(path.join(h.UI_DIR, 'index.html'), 'utf8');
    assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/i);
    assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i);
    assert.match(html, /<p id="status" class="status">Starting…<\/p>/);
    assert.match(html, /<p id="detail" class="detail" hidden><\/p>/);
    assert.match(html, /<button id="retry" class="retry" type="button" hidden>Try again now<\/button>/);
  });

  test('start.js names the built-in site origin exactly once, for the build to replace', () => {
    const js = fs.readFileSync(path.join(h.UI_DIR, 'start.js'), 'utf8');
    assert.equal(js.split('"https://till.orvane.example"').length + js.split("'https://till.orvane.example'").length - 2, 1);
    assert.equal(js.split('till.orvane.example').length - 1, 1);
  });

  test('icon.png: 128 × 128, 8-bit RGB without alpha, a white rounded square and an orange dot on #221e18', () => {
    const png = fs.readFileSync(path.join(h.UI_DIR, 'icon.png'));
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const chunks = [];
    for (let at = 8; at < png.length;) {
      const len = png.readUInt32BE(at);
      chunks.push([png.toString('latin1', at + 4, at + 8), png.subarray(at + 8, at + 8 + len)]);
      at += 12 + len;
    }
    const ihdr = chunks.find((c) => c[0] === 'IHDR')[1];
    assert.deepEqual([ihdr.readUInt32BE(0), ihdr.readUInt32BE(4), ihdr[8], ihdr[9], ihdr[12]], [128, 128, 8, 2, 0]);
    assert.ok(!chunks.some((c) => c[0] === 'tRNS'));
    const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c[0] === 'IDAT').map((c) => c[1])));
    assert.equal(raw.length, 128 * (1 + 128 * 3));
    const px = (x, y) => {
      assert.equal(raw[y * 385], 0, 'rows are stored unfiltered');
      const o = y * 385 + 1 + x * 3;
      return [...raw.subarray(o, o + 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
    };
    assert.deepEqual([px(0, 0), px(127, 0), px(0, 127), px(127, 127), px(8, 64)], Array(5).fill('221e18'));
    assert.deepEqual([px(64, 64), px(60, 60), px(70, 66)], Array(3).fill('e07a3c'));
    assert.deepEqual([px(30, 64), px(64, 30), px(97, 97)], Array(3).fill('ffffff'));
    // Rounded: the square's very corner shows the ground.
    assert.equal(px(23, 23), '221e18');
  });

  test('make_icon.py writes the same icon again', async () => {
    const { execFileSync } = await import('node:child_process');
    const os = await import('node:os');
    const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orv-icon-')), 'icon.png');
    execFileSync('python3', [path.join(h.ROOT, 'scripts', 'make_icon.py'), out], { timeout: 60000 });
    assert.ok(fs.readFileSync(out).equals(fs.readFileSync(path.join(h.UI_DIR, 'icon.png'))));
  });
});
