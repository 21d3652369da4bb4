// Recovery of the till page: a page that fails to load and a page that stops
// answering are both sent to the start page, which brings the till back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { useTill } from './lib/use_till.mjs';

let failing = false;

const till = useTill({
  control: true,
  prepare: ({ site }) => {
    // While `failing`, /flaky drops every connection without an answer (the
    // engine retries a dropped request once, so dropping one is not enough).
    site.addPage('/flaky', 'flaky');
    site.addRoute('/flaky', (req) => {
      if (!failing) return false;
      req.socket.destroy();
      return true;
    });
    site.addPage('/busy', 'busy');
  },
});
const { site, onSite, go } = till;

test('a till page that fails to load goes to the start page with why=offline and comes back', async () => {
  const from = site.reports.length;
  failing = true;
  await go('/flaky?table=7');
  await till.app.waitForLine('the till page failed to load (WebView2 status ');
  failing = false;
  const line = await till.app.waitForLine('restarting the till page (offline) -> ');
  assert.ok(line.endsWith('index.html?next=%2Fflaky%3Ftable%3D7&why=offline'), line);
  const back = await onSite('/flaky?table=7', from);
  assert.equal(back.bridge, true);
});

test('with the site down the start page waits, then opens the till page it was sent from', async () => {
  const from = site.reports.length;
  await site.runInPage("setTimeout(function () { location.href = '/till?table=9'; }, 500); return true;");
  await site.pause();
  try {
    const line = await till.app.waitForLine('index.html?next=%2Ftill%3Ftable%3D9&why=offline', 15000);
    assert.ok(line.includes('restarting the till page (offline) -> '), line);
    // The start page keeps trying while nothing answers.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.ok(!site.reports.slice(from).some((r) => r.top && r.server === 'site'));
  } finally {
    await site.resume();
  }
  const back = await onSite('/till?table=9', from, 30000);
  assert.equal(back.bridge, true);
});

test('a till page that loops forever goes to the start page with why=unresponsive and comes back', async () => {
  let from = site.reports.length;
  await go('/busy?table=4');
  await onSite('/busy?table=4', from);
  from = site.reports.length;
  await site.runInPage('setTimeout(function () { for (;;) {} }, 100); return true;');
  await till.app.waitForLine('WebView2 process failed: kind 2', 30000);
  // The probe waits 10 s before asking the page and 20 s for its answer.
  const line = await till.app.waitForLine('restarting the till page (unresponsive) -> ', 50000);
  assert.ok(line.endsWith('index.html?next=%2Fbusy%3Ftable%3D4&why=unresponsive'), line);
  assert.ok(!till.app.lines.some((l) => l.includes('the till page was slow but answered')), till.app.lines.join('\n'));
  const back = await onSite('/busy?table=4', from, 30000);
  assert.equal(back.bridge, true);
  assert.ok(till.app.running());
});
