// A renderer that dies brings the start page back with why=crash, which then
// opens the till page again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { FakeSite, SITE_ORIGIN } from './lib/fake_site.mjs';
import { TillApp, makeHome, rendererPids } from './lib/till_app.mjs';

const site = new FakeSite();
let app;

before(async () => {
  await site.start();
  app = new TillApp(makeHome()).start();
  await site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`);
});

after(async () => {
  await app?.stop();
  await site.stop();
});

test('killing the renderer brings the start page back and then the till page', async () => {
  const pids = rendererPids(app.pid);
  assert.ok(pids.length > 0, 'no renderer process found');
  const reportsBefore = site.reports.length;
  for (const pid of pids) process.kill(pid, 'SIGKILL');

  await app.waitForLine('WebView2 process failed: kind 1');
  const line = await app.waitForLine('restarting the till page (crash) -> ');
  assert.ok(line.endsWith('index.html?next=%2Fdevice&why=crash'), line);
  const again = await site.waitForReport(
    (r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 30000, reportsBefore);
  assert.equal(again.bridge, true);
  assert.ok(app.running());
});
