// Till pages that the site answers with an error status: a page of the
// site's own (an error status with a body) is shown like any other, while a
// status without a body leaves the engine's own error page, which is a load
// failure: the till goes back to the start page, and when the page keeps
// failing it goes back less and less often instead of every few seconds.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { useTill } from './lib/use_till.mjs';

// path -> how many more requests get the bare error status
const failuresLeft = new Map();
const requestsFor = (path) => till.site.requests.filter((r) => r.which === 'site' && r.path === path).length;

const till = useTill({
  control: true,
  prepare: ({ site }) => {
    for (const [path, status] of [['/bare500', 500], ['/bare503', 503], ['/again', 500]]) {
      site.addPage(path, path.slice(1));
      site.addRoute(path, (req, res) => {
        const left = failuresLeft.get(path) || 0;
        if (left === 0) return false;
        failuresLeft.set(path, left - 1);
        res.writeHead(status, { 'Cache-Control': 'no-store' });
        res.end();
        return true;
      });
    }
    site.addPage('/busy-kitchen', 'kitchen', '<h1>The kitchen is busy</h1>', 500);
  },
});
const { site, onSite, go } = till;

test('an error status with a page of the site\'s own is shown as the till page', async () => {
  const from = site.reports.length;
  const lines = till.app.lines.length;
  await go('/busy-kitchen?table=2');
  const shown = await onSite('/busy-kitchen?table=2', from);
  assert.equal(shown.shell, true);
  assert.equal(shown.bridge, true);
  assert.equal(await site.runInPage("return document.querySelector('h1').textContent;"), 'The kitchen is busy');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const since = till.app.lines.slice(lines);
  assert.ok(!since.some((l) => l.includes('failed to load') || l.includes('restarting the till page')),
    since.join('\n'));
});

for (const [path, status] of [['/bare500', 500], ['/bare503', 503]]) {
  test(`an empty ${status} is a load failure: the start page, then the till page once it answers`, async () => {
    const from = site.reports.length;
    const lines = till.app.lines.length;
    failuresLeft.set(path, 1);
    await go(`${path}?table=3`);
    await till.app.waitForLine('the till page failed to load (WebView2 status ', 30000, lines);
    const line = await till.app.waitForLine('restarting the till page (offline) -> ', 30000, lines);
    assert.ok(line.endsWith(`index.html?next=${encodeURIComponent(`${path}?table=3`)}&why=offline`), line);
    const back = await onSite(`${path}?table=3`, from);
    assert.equal(back.shell, true);
    assert.equal(back.bridge, true);
  });
}

test('a page that keeps failing while the site answers its probe goes back less and less often', async () => {
  const from = site.reports.length;
  const lines = till.app.lines.length;
  const requestsBefore = requestsFor('/again');
  failuresLeft.set('/again', 3);
  await go('/again');
  // The first failure goes back at once, the second after 5 s, the third
  // after 15 s; the fourth try gets the page.
  await till.app.waitForLine('the till page failed to load 2 times in a row; back to the start page in 5 s', 30000, lines);
  await till.app.waitForLine('the till page failed to load 3 times in a row; back to the start page in 15 s', 30000, lines);
  const back = await onSite('/again', from, 40000);
  assert.equal(back.bridge, true);
  const since = till.app.lines.slice(lines);
  const restarts = since.filter((l) => l.includes('restarting the till page (offline) -> '));
  assert.equal(restarts.length, 3, since.join('\n'));
  assert.equal(requestsFor('/again') - requestsBefore, 4);
});
