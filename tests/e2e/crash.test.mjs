// A renderer that dies brings the start page back with why=crash, which then
// opens the till page again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { rendererPids } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const till = useTill();
const { site, onSite } = till;

test('killing the renderer brings the start page back and then the till page', async () => {
  const pids = rendererPids(till.app.pid);
  assert.ok(pids.length > 0, 'no renderer process found');
  const reportsBefore = site.reports.length;
  for (const pid of pids) process.kill(pid, 'SIGKILL');

  await till.app.waitForLine('WebView2 process failed: kind 1');
  const line = await till.app.waitForLine('restarting the till page (crash) -> ');
  assert.ok(line.endsWith('index.html?next=%2Fdevice&why=crash'), line);
  const again = await onSite('/device', reportsBefore);
  assert.equal(again.bridge, true);
  assert.ok(till.app.running());
});
