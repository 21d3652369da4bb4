// Installed printers on Linux are the queues of a CUPS server: here a
// private cupsd whose raw queues print to a fake receipt printer on
// loopback. The site lists the queues, the printers screen shows them with
// the default marked and the saved one selected, and a test page from that
// screen reaches the printer through its queue.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { DEVTOOLS_PORT, connectPage } from './lib/devtools.mjs';
import { FakePrinter } from './lib/fake_printer.mjs';
import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { PrivateCupsd, cupsdMissing } from './lib/private_cupsd.mjs';
import { useTill } from './lib/use_till.mjs';

const missing = cupsdMissing();
if (missing) {
  console.error(`skipped: ${missing}`);
  process.exit(77);
}

const cupsd = new PrivateCupsd();
const printer = new FakePrinter();
let printerPort;
let page;

const till = useTill({
  control: true,
  env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${DEVTOOLS_PORT}`, CUPS_SERVER: cupsd.socket },
  prepare: async () => {
    printerPort = await printer.listen(0, '127.0.0.1');
    await cupsd.start();
    cupsd.addQueue('Kitchen', 'socket://127.0.0.1:9');
    cupsd.addQueue('Receipt', `socket://127.0.0.1:${printerPort}`);
    cupsd.addQueue('Bar', 'socket://127.0.0.1:9');
    cupsd.setDefault('Kitchen');
  },
});
const { site } = till;

before(async () => {
  page = await connectPage(`${SITE_ORIGIN}/device`);
});

after(async () => {
  page?.close();
  await cupsd.stop();
  await printer.close();
});

// The printer rows as drawn: each row's value, with "*" when selected.
async function rows() {
  const { root } = await page.send('DOM.getDocument', { depth: -1, pierce: true });
  const found = [];
  const walk = (node) => {
    const attributes = node.attributes || [];
    const value = (name) => { const i = attributes.indexOf(name); return i < 0 ? null : attributes[i + 1]; };
    if (value('data-row') !== null) found.push(value('data-row') + (/\bsel\b/.test(value('class') || '') ? '*' : ''));
    for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child);
  };
  walk(root);
  return found;
}

test('the site lists the queues, the default first, as installed printers', async () => {
  const listed = await site.runInPage('return await window.orvBridge.listPrinters();', 30000);
  assert.deepEqual(listed, [
    { id: 'Kitchen', name: 'Kitchen', kind: 'windows', port: 'socket://127.0.0.1:9', default: true },
    { id: 'Bar', name: 'Bar', kind: 'windows', port: 'socket://127.0.0.1:9' },
    { id: 'Receipt', name: 'Receipt', kind: 'windows', port: `socket://127.0.0.1:${printerPort}` },
  ]);
});

test('the printers screen shows the queues with the saved one selected, and its test page prints', async () => {
  const saved = await site.runInPage(`return await window.__ORV_IPC__.invoke('orv_save_receipt_printer',
    { receipt: { target: { kind: 'windows', name: 'Receipt' }, label: 'Receipt', width: 48, drawer: 'pin2' } });`);
  assert.equal(saved.receipt.target.name, 'Receipt', JSON.stringify(saved));

  await site.runInPage('window.orvBridge.openAdmin(); return true;');
  await page.waitForText('This screen is not a paired till');
  await page.clickAction('printers');
  const shown = await page.waitForText('Look again', 30000);
  assert.ok(shown.includes('Receipts print to Receipt'), shown);
  assert.ok(shown.includes('socket://127.0.0.1:9 \u00b7 Default printer'), shown);
  assert.ok(!shown.includes('Windows'), `the Linux screen names Windows: ${shown}`);
  assert.deepEqual(await rows(), ['win:Kitchen', 'win:Bar', 'win:Receipt*', 'network']);

  await page.clickAction('test', 'win:Receipt');
  await page.waitForText('Test page sent. Check the ruler fits on one line.', 30000);
  await printer.waitForJobs(1, 30000);
  assert.equal(printer.jobs.length, 1, 'the fake printer got one job');
  const bytes = printer.bytes(0);
  assert.ok(bytes.subarray(0, 2).equals(Buffer.from([0x1b, 0x40])), `the job starts ${bytes.subarray(0, 8).toString('hex')}`);
  assert.ok(bytes.includes(Buffer.from('Receipt\n')), 'the test page names the queue');
});
