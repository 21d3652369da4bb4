// A till page waiting on its own dialog waits on its user, not on a hang: it
// is left alone however long the dialog stays open, and a page that really
// hangs is still sent back with why=unresponsive. Nothing here can close a
// dialog of a program drawing off screen, and while one is up the engine does
// nothing else for the window, so the hang is shown in the program started
// again; that the watchdog starts again once a dialog closes in the same page
// is shown by the host's integration tests.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { TillApp } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const till = useTill({
  control: true,
  prepare: ({ site }) => {
    site.addPage('/held', 'held');
    site.addPage('/busy', 'busy');
  },
});
const { site, onSite, go } = till;

const restartLines = () => till.app.lines.filter(
  (l) => l.includes('WebView2 process failed') || l.includes('restarting the till page'));

test('a till page with an alert open for a minute is not restarted', async () => {
  let from = site.reports.length;
  await go('/held?table=4');
  await onSite('/held?table=4', from);
  from = site.reports.length;
  const requestsFrom = site.requests.length;
  await site.runInPage("setTimeout(function () { alert('Card declined: ask for another card'); }, 100); return true;");
  // A page taken for hung went back to the start page about 40 s later.
  await sleep(60000);
  assert.deepEqual(restartLines(), [], till.app.lines.join('\n'));
  // Nothing loaded the page again: it is still the one waiting on its alert.
  assert.ok(!site.reports.slice(from).some((r) => r.top), JSON.stringify(site.reports.slice(from)));
  assert.ok(!site.requests.slice(requestsFrom).some((r) => r.path === '/held'));
  assert.ok(till.app.running());
});

test('after it, a till page that loops forever still goes to the start page with why=unresponsive', async () => {
  // The program with the alert open is ended and started again on the same
  // home, as a till user would.
  await till.app.stop();
  let from = site.reports.length;
  till.app = new TillApp(till.home).start();
  await onSite('/device', from);
  from = site.reports.length;
  await go('/busy?table=4');
  await onSite('/busy?table=4', from);
  from = site.reports.length;
  await site.runInPage('setTimeout(function () { for (;;) {} }, 100); return true;');
  const line = await till.app.waitForLine('restarting the till page (unresponsive) -> ', 50000);
  assert.ok(line.endsWith('index.html?next=%2Fbusy%3Ftable%3D4&why=unresponsive'), line);
  const back = await onSite('/busy?table=4', from, 30000);
  assert.equal(back.bridge, true);
});
