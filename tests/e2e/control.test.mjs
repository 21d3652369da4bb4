// The till control commands from a site page: reload brings the same till
// page back through the start page, repair opens the pairing page, exit ends
// the program with status 0.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { useTill } from './lib/use_till.mjs';

const till = useTill({ control: true });
const { site, onSite, go } = till;

const invokeLater = (command) => site.runInPage(
  `setTimeout(function () { window.__ORV_IPC__.invoke(${JSON.stringify(command)}, {}); }, 100); return true;`);

test('orv_reload on /till?table=4 goes through the start page back to the same till page', async () => {
  let from = site.reports.length;
  await go('/till?table=4');
  await onSite('/till?table=4', from);
  from = site.reports.length;
  await invokeLater('orv_reload');
  const line = await till.app.waitForLine('restarting the till page (reload) -> ');
  assert.ok(line.endsWith('index.html?next=%2Ftill%3Ftable%3D4&why=reload'), line);
  const back = await onSite('/till?table=4', from);
  assert.equal(back.bridge, true);
});

test('orv_repair goes through the start page to /device?repair=1', async () => {
  const from = site.reports.length;
  await invokeLater('orv_repair');
  const line = await till.app.waitForLine('restarting the till page (repair) -> ');
  assert.ok(line.endsWith('index.html?next=%2Fdevice%3Frepair%3D1&why=repair'), line);
  await onSite('/device?repair=1', from);
});

test('orv_exit ends the program with status 0', async () => {
  await invokeLater('orv_exit');
  await till.app.waitForLine('exit to Windows from the admin menu');
  const { code, signal } = await till.app.waitForExit(20000);
  assert.equal(signal, null, 'the program did not end by itself');
  assert.equal(code, 0);
});
