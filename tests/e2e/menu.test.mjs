// The hidden manager menu: Ctrl+Shift+Alt+H typed on a till page opens the
// Till settings menu, which asks for a manager PIN that the till site's page
// hook checks. Keys come through the web engine's input path, as from a
// keyboard.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { DEVTOOLS_PORT, connectPage } from './lib/devtools.mjs';
import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { useTill } from './lib/use_till.mjs';

let page;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const waitForText = (text, timeoutMs) => page.waitForText(text, timeoutMs);

// The till page after a reload: the debugging target may be a new one.
async function connectAgain() {
  page?.close();
  page = await connectPage(`${SITE_ORIGIN}/till`);
}

const hasMenu = () => page.evaluate("document.querySelector('orv-till-admin') !== null");

const till = useTill({
  control: true,
  env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${DEVTOOLS_PORT}` },
  prepare: ({ site }) => {
    // A paired till page: its hook accepts 2468 and reports every PIN it is asked.
    site.addPage('/till', 'till', `<p>Table 4</p><script>
      window.keysSeenByPage = [];
      window.addEventListener('keydown', function (e) { window.keysSeenByPage.push(e.key); });
      window.addEventListener('keyup', function (e) { window.keysSeenByPage.push('up:' + e.key); });
      window.__orvAdmin = {
        verifyManagerPin: function (pin) {
          fetch('/report', { method: 'POST', body: JSON.stringify({ pinAsked: pin }) });
          return pin === '2468' ? { ok: true, name: 'Sam' } : { ok: false };
        }
      };
    </script>`);
  },
});
const { site } = till;

before(async () => {
  const from = site.reports.length;
  await till.go('/till?table=4');
  await till.onSite('/till?table=4', from);
  page = await connectPage(`${SITE_ORIGIN}/till`);
});

after(() => page?.close());

const CTRL_SHIFT_ALT_H = { key: 'H', code: 'KeyH', keyCode: 72, modifiers: ['ctrl', 'shift', 'alt'] };

test('Ctrl+Shift+Alt+H opens the Till settings menu on the PIN screen; the page never sees the key', async () => {
  assert.equal(await hasMenu(), false);
  await page.press(CTRL_SHIFT_ALT_H);
  await waitForText('A manager PIN is needed');
  assert.equal(await hasMenu(), true);
  assert.ok(!(await page.evaluate('window.keysSeenByPage')).some((k) => k.toLowerCase() === 'h'));
});

test('a wrong PIN is refused and the right one opens the menu', async () => {
  let from = site.reports.length;
  for (const digit of '1111') await page.typeDigit(digit);
  await site.waitForReport((r) => r.pinAsked === '1111', 10000, from);
  await waitForText('That PIN is not right.');
  from = site.reports.length;
  for (const digit of '2468') await page.typeDigit(digit);
  await site.waitForReport((r) => r.pinAsked === '2468', 10000, from);
  const shown = await waitForText('Unlocked by Sam');
  // The Linux program names no Windows in its menu.
  for (const card of ['Printers', 'Reload the till', 'Updates to this app', 'Start with the computer', 'Pair again', 'Exit']) {
    assert.ok(shown.includes(card), `the menu lacks "${card}": ${shown}`);
  }
  assert.ok(!shown.includes('Windows'), `the menu names Windows: ${shown}`);
  // The digits went to the menu, not to the page.
  assert.deepEqual((await page.evaluate('window.keysSeenByPage')).filter((k) => /^\d$/.test(k)), []);
});

test('with the keyboard alone: Tab goes round the menu, Enter opens the focused card, and no key reaches the page', async () => {
  const TAB = { key: 'Tab', code: 'Tab', keyCode: 9 };
  const seen = await page.evaluate('window.keysSeenByPage.length');
  // The close button and the six cards, then the first card again.
  for (let i = 0; i < 7; i++) {
    await page.press(TAB);
    assert.equal(await page.evaluate("document.activeElement && document.activeElement.tagName"), 'ORV-TILL-ADMIN',
      `Tab ${i + 1} took the focus out of the menu`);
  }
  await page.press({ key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' });
  // The printers screen, whether or not the printer list is read yet.
  await waitForText('Open the drawer');
  await page.press({ key: 'Escape', code: 'Escape', keyCode: 27 });
  const back = await waitForText('Unlocked by Sam');
  assert.ok(!back.includes('Open the drawer'), back);
  assert.deepEqual((await page.evaluate('window.keysSeenByPage')).slice(seen), []);
});

test('Escape closes the menu', async () => {
  await page.press({ key: 'Escape', code: 'Escape', keyCode: 27 });
  const deadline = Date.now() + 5000;
  while ((await hasMenu()) && Date.now() < deadline) await sleep(100);
  assert.equal(await hasMenu(), false);
});

test('"Reload the till" clicked in the menu brings the same till page back through the start page', async () => {
  await page.press(CTRL_SHIFT_ALT_H);
  await waitForText('A manager PIN is needed');
  for (const digit of '2468') await page.typeDigit(digit);
  await waitForText('Unlocked by Sam');
  const from = site.reports.length;
  await page.clickText('Reload the till');
  const line = await till.app.waitForLine('restarting the till page (reload) -> ');
  assert.ok(line.endsWith('index.html?next=%2Ftill%3Ftable%3D4&why=reload'), line);
  await till.onSite('/till?table=4', from);
});

test('"Exit" confirmed in the menu ends the program with status 0', async () => {
  await connectAgain();
  await page.press(CTRL_SHIFT_ALT_H);
  await waitForText('A manager PIN is needed');
  for (const digit of '2468') await page.typeDigit(digit);
  await waitForText('Unlocked by Sam');
  await page.clickText('Exit');
  await waitForText('Exit the till?');
  assert.ok(till.app.running(), 'the program ended before the exit was confirmed');
  // The program may end before the click's own answer arrives.
  page.clickText('Exit').catch(() => {});
  await till.app.waitForLine('exit to Windows from the admin menu');
  const { code, signal } = await till.app.waitForExit(20000);
  assert.equal(signal, null, 'the program did not end by itself');
  assert.equal(code, 0);
});
