// A till page waiting on its own dialog waits on its user, not on a hang: it
// is left alone however long the dialog stays open. (A page that really hangs
// is still sent back with why=unresponsive: recovery.test.mjs. That the
// watchdog starts again once a dialog closes is shown by the host's
// integration tests: nothing here can close a dialog of a program drawing off
// screen, and while one is up the engine does nothing else for the window.)
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { useTill } from './lib/use_till.mjs';

const till = useTill({
  control: true,
  prepare: ({ site }) => {
    site.addPage('/held', 'held');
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
