// Shared fixtures for the browser tests: three loopback origins, Debian's
// Chromium driven by Playwright, the page shell script injected the way the
// program injects it, and a recording stand-in for the host's invoke function.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const ARTIFACTS = path.join(ROOT, 'tests', 'web', 'artifacts');
export const CHROMIUM = '/usr/bin/chromium';
// A page script as the build joins it from its pieces in web/ (the same
// CMake script, run here so the tests always see the sources as they are now).
export function buildJoined(cmakeScript, defines = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-joined-'));
  const out = path.join(dir, 'joined.js');
  const args = Object.entries(defines).map(([name, value]) => `-D${name}=${value}`);
  try {
    execFileSync(process.env.ORV_CMAKE || 'cmake',
      [`-DOUTPUT=${out}`, ...args, '-P', path.join(ROOT, 'cmake', cmakeScript)], { stdio: 'pipe' });
    return fs.readFileSync(out, 'utf8');
  } catch (e) {
    const why = e.stderr && String(e.stderr).trim() ? String(e.stderr).trim() : e.message;
    throw new Error(`could not join a page script with cmake/${cmakeScript} (cmake is needed): ${why}`,
      { cause: e });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
// The shell script, joined from web/shell/. ORV_SHELL_JS lets a maintainer
// run the tests against another copy of it.
export const buildShell = () => buildJoined('page_shell.cmake');
// A host's invoke script, joined from web/host/: ipc.js (Qt) or webview2_ipc.js.
export const buildInvokeScript = (channel) => buildJoined('invoke_script.cmake', { CHANNEL: channel });
export const SHELL_TEXT = process.env.ORV_SHELL_JS ? fs.readFileSync(process.env.ORV_SHELL_JS, 'utf8') : buildShell();
export const UI_DIR = path.join(ROOT, 'web', 'ui');

export const chromiumMissing = fs.existsSync(CHROMIUM) ? false : `no browser at ${CHROMIUM}`;

const LAUNCH_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Playwright gives every launch a fresh, temporary user-data-dir.
export async function launchBrowser() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: LAUNCH_ARGS });
}

// The program's ShellConfig text: four members in this order, no spaces.
// Pages are the Windows program's unless a test says otherwise.
export function shellConfig({ localOrigin, origin, platform = 'windows', version = '0.1.0' }) {
  return JSON.stringify({ localOrigin, origin, platform, version });
}

export function filledShell(cfg) {
  const parts = SHELL_TEXT.split('__ORV_CONFIG__');
  if (parts.length !== 2) throw new Error('the shell script must hold its config placeholder exactly once');
  return parts.join(shellConfig(cfg));
}

// ----------------------------------------------------------------- servers

const SITE_PAGE = (title) => `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${title}</title>
<style>body{font:16px sans-serif;margin:0;padding:60px;background:#dde4ea}</style></head>
<body><h1 id="where">Till page</h1><p>Bills, tables and the rest of the till site.</p>
<input id="page-input" aria-label="page field"><button id="page-button">Page button</button>
<script src="/page.js"></script></body></html>`;

// The page's own handlers log what reaches them, so tests can tell whether
// the shell script let an event through.
const PAGE_SCRIPT = `
window.pageLog = [];
window.addEventListener('keydown', function (e) { pageLog.push('window-capture:' + e.key); }, true);
document.addEventListener('keydown', function (e) { pageLog.push('document:' + e.key); });
document.addEventListener('keypress', function (e) { pageLog.push('document-keypress:' + e.key); });
document.addEventListener('keyup', function (e) { pageLog.push('document-keyup:' + e.key); });
window.addEventListener('pointerdown', function (e) { pageLog.push('pointerdown:' + e.clientX + ',' + e.clientY); });
`;

function listen(handler) {
  const server = http.createServer(handler);
  const sockets = new Set();
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({
        origin,
        server,
        close: () => new Promise((done) => {
          for (const s of sockets) s.destroy();
          server.close(() => done());
        }),
      });
    });
  });
}

function tillSite(state) {
  return (req, res) => {
    const url = new URL(req.url, 'http://x');
    state.requests.push(url.pathname + url.search);
    if (url.pathname === '/build.json') {
      state.probes.push(url.search);
      if (state.probe === 'hang') return; // never answers
      res.writeHead(state.probe === 'ok' ? 200 : state.probe, { 'content-type': 'application/json' });
      res.end('{"build":"test"}');
      return;
    }
    if (url.pathname === '/page.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(PAGE_SCRIPT);
      return;
    }
    // ?policy=trusted-types: a till page that takes no HTML strings from
    // script (innerHTML and the like throw), as a site may require.
    const headers = { 'content-type': 'text/html; charset=utf-8' };
    if (url.searchParams.get('policy') === 'trusted-types') {
      headers['content-security-policy'] = "require-trusted-types-for 'script'";
    }
    res.writeHead(200, headers);
    res.end(SITE_PAGE(url.pathname));
  };
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.png': 'image/png' };

// The start page's content security policy as the build sets it, with the
// build's IPC origin and the given till site filled in.
export function startPagePolicy(siteOrigin) {
  const cmake = fs.readFileSync(path.join(ROOT, 'cmake', 'build_settings.cmake'), 'utf8');
  const policy = /set\(ORV_CONTENT_SECURITY_POLICY\s+"([^"]*)"\)/.exec(cmake);
  const ipc = /set\(ORV_IPC_ORIGIN\s+"([^"]*)"/.exec(cmake);
  if (!policy || !ipc) throw new Error('cmake/build_settings.cmake no longer sets the start page policy as expected');
  return policy[1].replace('${ORV_IPC_ORIGIN}', ipc[1]).replace('${ORV_SITE_ORIGIN}', siteOrigin);
}

// The local origin serves the start page files under the program's policy.
function localSite(state) {
  return (req, res) => {
    const url = new URL(req.url, 'http://x');
    state.requests.push(url.pathname + url.search);
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.join(UI_DIR, name);
    const csp = startPagePolicy(state.siteOrigin);
    if (/^[a-z]+\.(html|js|css|png)$/.test(name) && fs.existsSync(file)) {
      res.writeHead(200, { 'content-type': TYPES[path.extname(name)], 'content-security-policy': csp });
      res.end(fs.readFileSync(file));
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'content-security-policy': csp });
    res.end('<!DOCTYPE html><title>local</title><h1>Local page</h1>');
  };
}

// Site, local and foreign origins on loopback, plus an origin nobody listens on.
export async function startServers() {
  const siteState = { requests: [], probes: [], probe: 'ok' };
  const site = await listen(tillSite(siteState));
  const localState = { requests: [], siteOrigin: site.origin };
  const local = await listen(localSite(localState));
  const foreign = await listen(tillSite({ requests: [], probes: [], probe: 'ok' }));
  const dead = await listen(() => {});
  const deadOrigin = dead.origin;
  await dead.close();
  return {
    site: site.origin,
    local: local.origin,
    foreign: foreign.origin,
    dead: deadOrigin,
    siteState,
    localState,
    async stop() {
      await Promise.all([site.close(), local.close(), foreign.close()]);
    },
  };
}

// A second site that never answers (for the probe's time limit).
export async function startSilentSite() {
  const state = { requests: [], probes: [], probe: 'hang' };
  const s = await listen(tillSite(state));
  return { origin: s.origin, state, close: s.close };
}

// A page in a fresh context, served by Playwright itself (no network): each
// path under `origin` is answered with `body(pathname)` as HTML, and the
// scripts are put in at document creation, in order, before the page loads.
export async function servedPage(browser, { origin, path: where, body, scripts }) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.route(`${origin}/**`, (route) =>
    route.fulfill({ contentType: 'text/html', body: body(new URL(route.request().url()).pathname) }));
  for (const content of scripts) await page.addInitScript({ content });
  await page.goto(origin + where);
  return { page, errors, close: () => context.close() };
}

// ---------------------------------------------------------------- host IPC

// Stand-in for the host's command channel. Every call is recorded; replies
// come from per-test fixtures: a value, a function of the arguments, a
// rejection text (fail) or a held reply that the test settles later.
export class Ipc {
  constructor() {
    this.calls = [];
    this.fixtures = new Map();
    this.set('orv_info', { appVersion: '0.1.0', deviceName: 'TILL-1', os: 'Windows 11 Pro', platform: 'windows', release: true });
    this.set('orv_autostart', (args) => (args.enabled === undefined ? true : args.enabled));
    this.set('orv_get_settings', { version: 1, receipt: null, autostart: true });
    this.set('orv_list_printers', []);
  }

  set(cmd, value) {
    this.fixtures.set(cmd, typeof value === 'function' ? value : () => value);
    return this;
  }

  fail(cmd, text) {
    this.fixtures.set(cmd, () => { throw new IpcRejection(text); });
    return this;
  }

  // The next calls of cmd wait until the test settles them, in order.
  hold(cmd) {
    const held = [];
    const waiters = [];
    this.fixtures.set(cmd, () => new Promise((resolve, reject) => {
      const h = { resolve, reject: (t) => reject(new IpcRejection(t)) };
      held.push(h);
      while (waiters.length) waiters.shift()();
    }));
    return {
      held,
      async next() {
        if (!held.length) await new Promise((r) => waiters.push(r));
        return held.shift();
      },
    };
  }

  of(cmd) {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  async handle(cmd, args) {
    this.calls.push({ cmd, args });
    const f = this.fixtures.get(cmd);
    if (!f) return { ok: false, error: `no fixture for ${cmd}` };
    try {
      const value = await f(args);
      return { ok: true, value: value === undefined ? null : value };
    } catch (e) {
      if (e instanceof IpcRejection) return { ok: false, error: e.text };
      throw e;
    }
  }
}

export class IpcRejection extends Error {
  constructor(text) {
    super(text);
    this.text = text;
  }
}

// Page side of the stand-in: the host's object exists before page scripts
// run; its invoke resolves with the reply or rejects with the error string.
const IPC_PAGE = `(() => {
  const host = window.__orvTestHost;
  Object.defineProperty(window, '__ORV_IPC__', { configurable: true, writable: true, enumerable: false, value: {
    invoke(cmd, args) {
      return host(cmd, args).then((r) => (r.ok ? r.value : Promise.reject(r.error)));
    },
  } });
})();`;

// Test instrument: keeps a reference to every shadow root that is attached,
// so tests can look inside the menu's closed root.
const SHADOW_SPY = `(() => {
  const attach = Element.prototype.attachShadow;
  const roots = [];
  Object.defineProperty(window, '__testRoots', { value: roots, enumerable: false });
  Element.prototype.attachShadow = function (init) {
    const root = attach.call(this, init);
    roots.push({ root, mode: init && init.mode });
    return root;
  };
})();`;

// Opens one page in a fresh context with the shell script injected.
export async function openPage(browser, env, opts = {}) {
  const context = await browser.newContext({
    colorScheme: opts.colorScheme || 'light',
    reducedMotion: opts.reducedMotion || 'reduce',
    viewport: opts.viewport || { width: 1024, height: 768 },
  });
  const page = await context.newPage();
  const t = { context, page, ipc: opts.ipc || new Ipc(), errors: [], log: [], close: () => context.close() };
  page.on('pageerror', (e) => t.errors.push(String(e)));
  if (opts.clock) {
    await page.clock.install({ time: new Date('2026-12-15T10:00:00Z') });
    await page.clock.pauseAt(new Date('2026-12-15T10:00:05Z'));
  }
  await page.exposeFunction('__orvTestHost', (cmd, args) => t.ipc.handle(cmd, args));
  // Test instruments may report what they see here; it outlives navigations.
  await page.exposeFunction('__orvTestLog', (entry) => { t.log.push(entry); });
  await page.addInitScript({ content: SHADOW_SPY });
  if (opts.before) await page.addInitScript({ content: opts.before });
  if (opts.ipcMissing !== true) await page.addInitScript({ content: IPC_PAGE });
  const cfg = { localOrigin: env.local, origin: env.site, ...(opts.cfg || {}) };
  await page.addInitScript({ content: filledShell(cfg) });
  if (opts.url) await page.goto(opts.url);
  return t;
}

// Opening a page is slow on a busy machine, so tests that need nothing
// special share one page (one with a fake clock, one without) and start each
// from a fresh document: a navigation gives the shell script a new start.
export class Pages {
  constructor(browser, env) {
    this.browser = browser;
    this.env = env;
    this.shared = new Map();
  }

  async open(opts = {}) {
    const special = opts.cfg || opts.ipcMissing || opts.before || opts.viewport || opts.colorScheme || opts.reducedMotion;
    if (special) return openPage(this.browser, this.env, opts);
    const key = opts.clock ? 'clock' : 'plain';
    let t = this.shared.get(key);
    if (!t) {
      t = await openPage(this.browser, this.env, { clock: opts.clock });
      this.shared.set(key, t);
    }
    const view = {
      page: t.page,
      context: t.context,
      errors: t.errors,
      close: async () => {
        await t.page.mouse.up().catch(() => {});
        await t.page.unrouteAll({ behavior: 'ignoreErrors' }).catch(() => {});
        await t.page.goto('about:blank').catch(() => {});
      },
    };
    Object.defineProperty(view, 'ipc', { get: () => t.ipc, set: (v) => { t.ipc = v; } });
    t.ipc = opts.ipc || new Ipc();
    t.errors.length = 0;
    if (opts.url) await t.page.goto(opts.url);
    return view;
  }

  async closeAll() {
    for (const t of this.shared.values()) await t.close().catch(() => {});
    this.shared.clear();
  }
}

// The set-up the page test files share: servers, one browser and a pool of
// pages for the whole file, all closed when the file ends. `use` receives
// { env, browser, pages } once they are up; nothing starts without Chromium.
export function useBrowserPages(use) {
  let env;
  let browser;
  let pages;
  before(async () => {
    if (chromiumMissing) return;
    env = await startServers();
    browser = await launchBrowser();
    pages = new Pages(browser, env);
    use({ env, browser, pages });
  });
  after(async () => {
    if (pages) await pages.closeAll();
    if (browser) await browser.close();
    if (env) await env.stop();
  });
}

// ------------------------------------------------------------- menu access

// Runs fn(root, arg) in the page with the menu's shadow root (or null).
export async function inMenu(page, fn, arg) {
  const handle = await page.evaluateHandle(() => {
    const host = document.querySelector('orv-till-admin');
    const entry = host && window.__testRoots.find((r) => r.root.host === host);
    return entry ? entry.root : null;
  });
  try {
    return await handle.evaluate(fn, arg);
  } finally {
    await handle.dispose();
  }
}

export const menuOpen = (page) => page.evaluate(() => document.querySelectorAll('orv-till-admin').length);

export const panelText = (page) => inMenu(page, (root) => (root ? root.querySelector('.panel').innerText : null));

export async function waitFor(what, check, timeout = 5000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

export const waitText = (page, text, timeout) =>
  waitFor(`menu text "${text}"`, async () => ((await panelText(page)) || '').includes(text), timeout);

// Clicks the menu element with the given data-act (and data-arg) like a user.
export async function act(page, name, arg) {
  const handle = await page.evaluateHandle(([n, a]) => {
    const host = document.querySelector('orv-till-admin');
    const entry = host && window.__testRoots.find((r) => r.root.host === host);
    if (!entry) return null;
    const sel = `[data-act="${n}"]` + (a === undefined ? '' : `[data-arg="${CSS.escape(a)}"]`);
    return entry.root.querySelector(sel);
  }, [name, arg]);
  const el = handle.asElement();
  if (!el) throw new Error(`no menu element for ${name} ${arg === undefined ? '' : arg}`);
  await el.click();
}

// Gives an element in the menu for Playwright's element actions.
export async function menuElement(page, selector) {
  const handle = await page.evaluateHandle((sel) => {
    const host = document.querySelector('orv-till-admin');
    const entry = host && window.__testRoots.find((r) => r.root.host === host);
    return entry ? entry.root.querySelector(sel) : null;
  }, selector);
  const el = handle.asElement();
  if (!el) throw new Error(`no menu element ${selector}`);
  return el;
}

export const isDisabled = (page, selector) =>
  inMenu(page, (root, sel) => { const e = root.querySelector(sel); return e ? e.disabled : 'missing'; }, selector);

export function shot(page, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  return page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
}

// The colour the window shows at (x, y), as "rgb(r, g, b)": what the person
// at the till sees there, whichever element painted it.
export async function pixelAt(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  // An 8-bit RGB or RGBA image, one pixel: its only row is a filter byte and
  // the pixel, and every filter of a first row leaves one pixel unchanged.
  const colorType = png[25];
  if (png[24] !== 8 || (colorType !== 2 && colorType !== 6)) {
    throw new Error(`screenshot of depth ${png[24]} and colour type ${colorType}`);
  }
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') data.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const row = zlib.inflateSync(Buffer.concat(data));
  return `rgb(${row[1]}, ${row[2]}, ${row[3]})`;
}

// A page hook the till site would register: answers come from a queue the
// test fills; every typed PIN is kept.
export const HOOK = `(() => {
  window.hookPins = [];
  window.hookAnswers = [];
  window.installHook = function () {
    window.__orvAdmin = { verifyManagerPin(pin) {
      hookPins.push(pin);
      const a = hookAnswers.length ? hookAnswers.shift() : { ok: false };
      if (a === 'throw') throw new Error('lost');
      if (a === 'reject') return Promise.reject(new Error('offline'));
      if (a === 'hold') return new Promise((r) => { window.releaseHook = r; });
      return Promise.resolve(a);
    } };
  };
})();`;
