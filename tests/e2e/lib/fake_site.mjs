// A fake till site on loopback: the pages the program relies on (/device,
// /till, /build.json) and pages that report what they see back to the
// server, so a scenario can wait for what a page in the till window saw.
import http from 'node:http';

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

function page(title, body = '') {
  return `<!doctype html><html><head><title>${title}</title></head><body>${body}${REPORT_SCRIPT}</body></html>`;
}

export class FakeSite {
  constructor() {
    this.reports = [];
    this.requests = [];
    this.waiters = [];
    this.extra = new Map();  // path -> {status, type, body} added by a scenario
  }

  // Serves `body` (HTML with the report script added) at `path` on the site.
  addPage(path, title, body = '') {
    this.extra.set(path, { status: 200, type: 'text/html', body: page(title, body) });
  }

  async start() {
    this.site = http.createServer((req, res) => this.handle(req, res, 'site'));
    this.foreign = http.createServer((req, res) => this.handle(req, res, 'foreign'));
    await new Promise((resolve) => this.site.listen(SITE_PORT, '127.0.0.1', resolve));
    await new Promise((resolve) => this.foreign.listen(FOREIGN_PORT, '127.0.0.1', resolve));
  }

  async stop() {
    for (const server of [this.site, this.foreign]) {
      if (!server) continue;
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(resolve));
    }
  }

  handle(req, res, which) {
    const url = new URL(req.url, which === 'site' ? SITE_ORIGIN : FOREIGN_ORIGIN);
    this.requests.push({ which, path: url.pathname, search: url.search });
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
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      res.end(body);
    };
    if (which === 'foreign') return send(200, 'text/html', page('foreign'));
    const extra = this.extra.get(url.pathname);
    if (extra) return send(extra.status, extra.type, extra.body);
    switch (url.pathname) {
      case '/build.json':
        return send(200, 'application/json', '{"version":"test"}');
      case '/device':
        return send(200, 'text/html',
          page('device', `<iframe src="${FOREIGN_ORIGIN}/framed"></iframe>`));
      case '/till':
        return send(200, 'text/html', page('till'));
      default:
        return send(404, 'text/html', page('not found'));
    }
  }

  notify() {
    for (const waiter of [...this.waiters]) waiter();
  }

  // Resolves with the first report (old or new) that `match` accepts.
  waitForReport(match, timeoutMs = 30000, from = 0) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const found = this.reports.slice(from).find(match);
        if (!found) return false;
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== check);
        resolve(found);
        return true;
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`no matching report within ${timeoutMs} ms; reports: ${JSON.stringify(this.reports)}`));
      }, timeoutMs);
      if (!check()) this.waiters.push(check);
    });
  }
}
