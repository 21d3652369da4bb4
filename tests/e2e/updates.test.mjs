// Updates on Linux: the till comes from its package and is updated with the
// computer's other software, so the program never looks for an installer.
// It says so once in its log at start, and the menu's "Check for updates"
// tells how this till is updated.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { DEVTOOLS_PORT, connectPage } from './lib/devtools.mjs';
import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { useTill } from './lib/use_till.mjs';

const SAID = "this till is updated through the system's package manager: it does not look for or install updates itself";

let page;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const till = useTill({
  control: true,
  env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${DEVTOOLS_PORT}` },
});
const { site } = till;

before(async () => {
  page = await connectPage(`${SITE_ORIGIN}/device`);
});

after(() => page?.close());

test('the start says once how this till is updated', async () => {
  await till.app.waitForLine(SAID);
  assert.equal(till.app.lines.filter((line) => line.includes(SAID)).length, 1, till.app.lines.join('\n'));
  assert.ok(!till.app.lines.some((line) => line.includes('updates are off')), till.app.lines.join('\n'));
});

test('"Check for updates" in the menu tells how this till is updated', async () => {
  await site.runInPage('window.orvBridge.openAdmin(); return true;');
  await page.waitForText('This screen is not a paired till');
  // The start-with-the-computer state comes a moment later and redraws the
  // menu; a click across that redraw would be lost.
  const deadline = Date.now() + 15000;
  while (!/PC starts (On|Off)/.test(await page.text()) && Date.now() < deadline) await sleep(100);
  // The panel rises into place for a moment after it opens.
  await sleep(500);
  await page.clickAction('update');
  const shown = await page.waitForText("This till is updated through the computer's own software updates.", 15000);
  assert.ok(!shown.includes("Couldn't check for updates"), shown);
  assert.ok(!shown.includes('Install now'), shown);
  // The page itself cannot start an install either.
  const refused = await site.runInPage(`try { await window.__ORV_IPC__.invoke('orv_update_install', {}); return 'installed'; }
    catch (e) { return String(e && e.message || e); }`, 30000);
  assert.match(refused, /This till is updated through the computer's own software updates/);
  assert.ok(!till.app.lines.some((line) => /installing update|update install failed/.test(line)), till.app.lines.join('\n'));
});
