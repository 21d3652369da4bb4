// Receipt data from a site page reaches a network printer byte for byte;
// pages outside the till site cannot print.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { FakePrinter } from './lib/fake_printer.mjs';
import { useTill } from './lib/use_till.mjs';

const PRINTER = { kind: 'network', host: '10.77.0.5', port: 9100 };
const SLOW_PRINTER = { kind: 'network', host: '10.77.0.5', port: 9101 };
const printer = new FakePrinter();
const slowPrinter = new FakePrinter({ holdMs: 20 });
const jobs = printer.jobs;  // the bytes of each connection to the fake printer
let listening = false;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { site } = useTill({
  control: true,
  prepare: async () => {
    await printer.listen(PRINTER.port, PRINTER.host);
    await slowPrinter.listen(SLOW_PRINTER.port, SLOW_PRINTER.host);
    listening = true;
  },
});

after(async () => {
  if (listening) await Promise.all([printer.close(), slowPrinter.close()]);
});

test('a print from the site page reaches the network printer byte for byte', async () => {
  // Every byte value, ESC/POS-like commands and text, so nothing may be
  // re-encoded on the way.
  const data = Buffer.concat([
    Buffer.from([0x1b, 0x40]),
    Buffer.from('Table 4\n2 x Espresso   5,00\n', 'latin1'),
    Buffer.from(Array.from({ length: 256 }, (_, i) => i)),
    Buffer.from([0x1d, 0x56, 0x00]),
  ]);
  const reply = await site.runInPage(
    `return await window.orvBridge.print(${JSON.stringify(PRINTER)}, ${JSON.stringify(data.toString('base64'))});`, 30000);
  assert.equal(reply.ok, true, JSON.stringify(reply));
  const deadline = Date.now() + 10000;
  while (!(jobs.length === 1 && jobs[0].done) && Date.now() < deadline) await sleep(50);
  assert.equal(jobs.length, 1);
  assert.ok(Buffer.concat(jobs[0].chunks).equals(data),
    `the printer got ${Buffer.concat(jobs[0].chunks).toString('hex')}`);
});

test('a command name the access list does not hold is refused by the host', async () => {
  const before = jobs.length;
  const args = { target: PRINTER, dataB64: Buffer.from('x').toString('base64') };
  const outcome = await site.runInPage(`
    try { await window.__ORV_IPC__.invoke('ORV_PRINT', ${JSON.stringify(args)}); return 'resolved'; }
    catch (e) { return e instanceof Error ? e.message : e; }`);
  assert.equal(outcome, 'Command ORV_PRINT not allowed by ACL');
  await sleep(1000);
  assert.equal(jobs.length, before);
});

test('a page of the other origin has no way to call orv_print', async () => {
  // The other origin cannot be the till's top page (the navigation policy
  // blocks it), so it is tried where it can appear: framed in a site page.
  const before = jobs.length;
  const from = site.reports.length;
  const args = { target: PRINTER, dataB64: Buffer.from('from the other origin').toString('base64') };
  site.addForeignPage('/probe', 'probe', `<script>
  (async function () {
    var outcome;
    try {
      if (!window.__ORV_IPC__) outcome = 'no __ORV_IPC__';
      else outcome = await window.__ORV_IPC__.invoke('orv_print', ${JSON.stringify(args)});
    } catch (e) { outcome = e instanceof Error ? e.message : e; }
    var bridge = window.orvBridge ? 'has orvBridge' : 'no orvBridge';
    fetch('/report', { method: 'POST', body: JSON.stringify({ probe: true, outcome: outcome, bridge: bridge }) });
  })();
  </script>`);
  await site.runInPage(`
    var f = document.createElement('iframe');
    f.src = 'http://127.0.0.1:18124/probe';
    document.body.appendChild(f);
    return true;`);
  const probe = await site.waitForReport((r) => r.server === 'foreign' && r.probe, 15000, from);
  assert.ok(probe.outcome === 'no __ORV_IPC__' || probe.outcome === 'Command orv_print not allowed by ACL',
    JSON.stringify(probe));
  assert.equal(probe.bridge, 'no orvBridge');
  await sleep(1000);
  assert.equal(jobs.length, before);
});

test('prints and a drawer pulse made together reach a slow printer in the order made', async () => {
  const replies = await site.runInPage(`
    var target = ${JSON.stringify(SLOW_PRINTER)};
    var calls = [];
    for (var i = 0; i < 30; i++) {
      calls.push(window.orvBridge.print(target, btoa('job-' + String(i).padStart(2, '0') + '\\n')));
    }
    calls.push(window.orvBridge.openDrawer(target, 0));
    return await Promise.all(calls);`, 60000);
  assert.deepEqual(replies, Array(31).fill({ ok: true }));
  await slowPrinter.waitForJobs(31);
  const received = slowPrinter.jobs.map((job) => Buffer.concat(job.chunks).toString('latin1'));
  const expected = Array.from({ length: 30 }, (_, i) => `job-${String(i).padStart(2, '0')}\n`);
  expected.push('\x1b\x70\x00\x19\xfa');
  assert.deepEqual(received, expected);
});

test('print data past every size limit resolves too_large, not as a failed call', async () => {
  const before = jobs.length;
  const replies = await site.runInPage(`
    var target = ${JSON.stringify(PRINTER)};
    var sizes = [349532, 2 * 1024 * 1024 - 100, 3 * 1024 * 1024];
    var replies = await Promise.all(sizes.map(function (n) {
      return window.orvBridge.print(target, 'A'.repeat(n));
    }));
    // What the app itself answers for data just past the limit.
    replies.push(await window.__ORV_IPC__.invoke('orv_print', { target: target, dataB64: 'A'.repeat(349532) }));
    return replies;`, 60000);
  const tooLarge = { ok: false, error: 'too_large', detail: 'The print is larger than 256 KB' };
  assert.deepEqual(replies, [tooLarge, tooLarge, tooLarge, tooLarge]);
  await sleep(500);
  assert.equal(jobs.length, before);
});
