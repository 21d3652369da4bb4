// One till per user: a second start hands over to the running one and ends
// with status 0 while the first keeps running, whatever runtime folder its
// environment names (a start from ssh, cron or a service sees another one,
// or none).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { TillApp } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const till = useTill();
const { site } = till;
let second;

before(async () => {
  // The till page is complete once its framed page of the other origin reported.
  await site.waitForReport((r) => r.server === 'foreign');
});

after(async () => {
  await second?.stop();
});

const secondStarts = [
  ['the same environment', () => till.home],
  ['another runtime folder', () => {
    const other = path.join(till.home, 'other-runtime');
    fs.mkdirSync(other, { mode: 0o700, recursive: true });
    return other;
  }],
  ['no runtime folder at all', () => null],
];
for (const [name, runtimeDir] of secondStarts) {
  test(`a second start (${name}) ends with status 0 and the first keeps running`, async () => {
    const reportsBefore = site.reports.length;
    await second?.stop();
    second = new TillApp(till.home).start({}, { runtimeDir: runtimeDir() });
    const { code, signal } = await second.waitForExit(30000);
    assert.equal(signal, null, 'the second start was killed: it never ended by itself');
    assert.equal(code, 0, second.lines.join('\n'));
    assert.ok(second.lines.some((line) => line.includes('this start is handed over to it')), second.lines.join('\n'));
    assert.ok(till.app.running(), 'the running till ended');
    // The second start made no window: no page of it reported.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(site.reports.length, reportsBefore);
    assert.ok(!second.lines.some((line) => line.includes('page loaded')), second.lines.join('\n'));
  });
}
