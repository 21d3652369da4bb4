// A fake till site on loopback: the pages the program relies on (/device,
// /till, /build.json) and pages that report what they see back to the
// server, so a scenario can wait for what a page in the till window saw.
import http from 'node:http';

import { waitUntil } from './wait.mjs';

export const SITE_PORT = 18123;
export const SITE_ORIGIN = `http://127.0.0.1:${SITE_PORT}`;
export const FOREIGN_PORT = 18124;
export const FOREIGN_ORIGIN = `http://127.0.0.1:${FOREIGN_PORT}`;

// What every reporting page sends: where it is and which program objects it can see.
const REPORT_SCRIPT = `
<script>
(function () {
  var facts = {
    href: location.href,
    top: window === window.top,
    shell: typeof window.__orvShell === 'object' && window.__orvShell !== null,
    bridge: typeof window.orvBridge === 'object' && window.orvBridge !== null,
    ipc: typeof window.__ORV_IPC__ === 'object' && window.__ORV_IPC__ !== null,
    shellOrigin: window.__orvShell ? window.__orvShell.origin : null
  };
  fetch('/report', { method: 'POST', body: JSON.stringify(facts) });
})();
</script>`;

// Opt-in (FakeSite({control: true})): every site page asks the server for
// scripts to run and posts their outcome back, so a scenario can act inside
// whichever site page the till shows now (see FakeSite.runInPage).
const CONTROL_SCRIPT = `
<script>
(function () {
  function poll() {
    fetch('/poll', { cache: 'no-store' }).then(function (r) {
      return r.status === 200 ? r.json() : null;
    }).then(function (job) {
      if (!job) return;
      var run = new Function('return (async function () {' + job.code + '\\n})();');
      Promise.resolve().then(run).then(function (value) {
        return { id: job.id, ok: true, value: value === undefined ? null : value };
      }, function (error) {
        return { id: job.id, ok: false, error: error instanceof Error ? error.message : error };
      }).then(function (result) {
        fetch('/result', { method: 'POST', body: JSON.stringify(result) });
      });
    }).catch(function () {}).then(function () { setTimeout(poll, 200); });
  }
  poll();
})();
</script>`;

function page(title, body = '', control = false) {
  return `<!doctype html><html><head><title>${title}</title></head><body>${body}${REPORT_SCRIPT}${control ? CONTROL_SCRIPT : ''}</body></html>`;
}

export class FakeSite {
  constructor({ control = false } = {}) {
    this.control = control;
    this.jobs = [];          // scripts waiting for a site page to take them
    this.running = new Map(); // id -> {resolve, reject} of scripts taken by a page
    this.nextJob = 1;
    this.routes = new Map(); // path -> handler(req, res) added by a scenario
    this.reports = [];
    this.requests = [];
    this.waiters = [];
    this.extra = new Map();  // path -> {status, type, body} added by a scenario
    this.foreignExtra = new Map();  // the same on the other origin
  }

  // Serves `body` (HTML with the report script added) at `path` on the site,
  // with the HTTP status `status`.
  addPage(path, title, body = '', status = 200) {
    this.extra.set(path, { status, type: 'text/html', body: page(title, body, this.control) });
  }

  // Serves `body` (HTML with the report script added) at `path` on the other origin.
  addForeignPage(path, title, body = '') {
    this.foreignExtra.set(path, { status: 200, type: 'text/html', body: page(title, body) });
  }

  // Hands requests for `path` on the site to `handler(req, res)` first; when
  // it returns false the request is served as usual.
  addRoute(path, handler) {
    this.routes.set(path, handler);
  }

  // Runs `code` (the body of an async function) in the next site page that
  // asks for work, and resolves with what it returns; rejects with what it
  // throws, or when no page took and finished it in time.
  runInPage(code, timeoutMs = 15000) {
    const id = this.nextJob++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.jobs = this.jobs.filter((job) => job.id !== id);
        this.running.delete(id);
        reject(new Error(`the page script ${JSON.stringify(code)} did not finish within ${timeoutMs} ms`));
      }, timeoutMs);
      this.jobs.push({ id, code });
      this.running.set(id, {
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
    });
  }

  // Stops answering on the site port (connections are refused) until resume().
  async pause() {
    this.site.closeAllConnections?.();
    await new Promise((resolve) => this.site.close(resolve));
  }

  async resume() {
    await new Promise((resolve) => this.site.listen(SITE_PORT, '127.0.0.1', resolve));
  }

  async start() {
    this.site = http.createServer((req, res) => this.handle(req, res, 'site'));
    this.foreign = http.createServer((req, res) => this.handle(req, res, 'foreign'));
    await new Promise((resolve) => this.site.listen(SITE_PORT, '127.0.0.1', resolve));
    await new Promise((resolve) => this.foreign.listen(FOREIGN_PORT, '127.0.0.1', resolve));
  }

  async stop() {
    for (const server of [this.site, this.foreign]) {
      if (!server || !server.listening) continue;
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(resolve));
    }
  }

  handle(req, res, which) {
    const url = new URL(req.url, which === 'site' ? SITE_ORIGIN : FOREIGN_ORIGIN);
    this.requests.push({ which, path: url.pathname, search: url.search });
    this.notify();
    if (req.method === 'POST' && url.pathname === '/report') {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        let facts;
        try { facts = JSON.parse(body); } catch { facts = { bad: body }; }
        facts.server = which;
        this.reports.push(facts);
        this.notify();
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
        res.end();
      });
      return;
    }
    if (which === 'site' && this.control && url.pathname === '/poll') {
      const job = this.jobs.shift();
      res.writeHead(job ? 200 : 204, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      res.end(job ? JSON.stringify(job) : undefined);
      return;
    }
    if (which === 'site' && this.control && req.method === 'POST' && url.pathname === '/result') {
      let body = '';
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        res.writeHead(204);
        res.end();
        let result;
        try { result = JSON.parse(body); } catch { return; }
        const waiter = this.running.get(result.id);
        if (!waiter) return;
        this.running.delete(result.id);
        if (result.ok) waiter.resolve(result.value);
        else waiter.reject(Object.assign(new Error(String(result.error)), { pageError: result.error }));
      });
      return;
    }
    const route = which === 'site' && this.routes.get(url.pathname);
    if (route && route(req, res) !== false) return;
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      res.end(body);
    };
    if (which === 'foreign') {
      const extra = this.foreignExtra.get(url.pathname);
      return extra ? send(extra.status, extra.type, extra.body) : send(200, 'text/html', page('foreign'));
    }
    const extra = this.extra.get(url.pathname);
    if (extra) return send(extra.status, extra.type, extra.body);
    switch (url.pathname) {
      case '/build.json':
        return send(200, 'application/json', '{"version":"test"}');
      case '/device':
        return send(200, 'text/html',
          page('device', `<iframe src="${FOREIGN_ORIGIN}/framed"></iframe>`, this.control));
      case '/till':
        return send(200, 'text/html', page('till', '', this.control));
      default:
        return send(404, 'text/html', page('not found', '', this.control));
    }
  }

  notify() {
    for (const waiter of [...this.waiters]) waiter();
  }

  // Resolves with the first report (old or new) after number `from` that
  // `match` accepts.
  waitForReport(match, timeoutMs = 30000, from = 0) {
    return this.waitIn('reports', match, timeoutMs, from);
  }

  // The same for requests ({which, path, search}) the two servers received.
  waitForRequest(match, timeoutMs = 30000, from = 0) {
    return this.waitIn('requests', match, timeoutMs, from);
  }

  waitIn(list, match, timeoutMs, from) {
    return waitUntil(this, () => this[list].slice(from).find(match), timeoutMs,
      () => `no matching ${list.slice(0, -1)} within ${timeoutMs} ms; ${list}: ${JSON.stringify(this[list])}`);
  }
}
