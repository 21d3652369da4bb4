// A till page that answers the liveness probe and then hangs again before
// that probe has ended is still recovered: the hang goes on being reported,
// and the new hang is judged on its own.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { useTill } from './lib/use_till.mjs';

const till = useTill({
  control: true,
  prepare: ({ site }) => site.addPage('/busy', 'busy'),
});
const { site, onSite, go } = till;

test('busy 12 s, free 8 s, then busy for good: back through the start page with why=unresponsive', async () => {
  let from = site.reports.length;
  await go('/busy?table=6');
  await onSite('/busy?table=6', from);
  from = site.reports.length;
  const lines = till.app.lines.length;
  await site.runInPage(`setTimeout(function () {
      var end = Date.now() + 12000;
      while (Date.now() < end) {}
      setTimeout(function () { for (;;) {} }, 8000);
    }, 100); return true;`);
  const hungAgain = Date.now() + 20100;
  await till.app.waitForLine('WebView2 process failed: kind 2', 30000, lines);
  // The first hang ends within the probe: the page answers its script.
  await till.app.waitForLine('the till page was slow but answered', 40000, lines);
  // The new hang: 10 s until the script, 20 s for its answer, counted from
  // its first report a few seconds after it began.
  const line = await till.app.waitForLine('restarting the till page (unresponsive) -> ',
    Math.max(1000, hungAgain + 60000 - Date.now()), lines);
  assert.ok(line.endsWith('index.html?next=%2Fbusy%3Ftable%3D6&why=unresponsive'), line);
  const back = await onSite('/busy?table=6', from, 30000);
  assert.equal(back.bridge, true);
  assert.ok(till.app.running());
});
