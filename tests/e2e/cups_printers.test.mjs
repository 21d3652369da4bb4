// Installed printers on Linux are the queues of a CUPS server: here a
// private cupsd whose raw queues print to a fake receipt printer on
// loopback. The printers screen lists the queues with the default marked,
// a saved queue is selected, and its test page reaches the printer.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, test } from 'node:test';

import { DEVTOOLS_PORT, connectPage } from './lib/devtools.mjs';
import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { PrivateCupsd, cupsdMissing } from './lib/private_cupsd.mjs';
import { useTill } from './lib/use_till.mjs';

const missing = cupsdMissing();
if (missing) {
  console.error(`skipped: ${missing}`);
  process.exit(77);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const cupsd = new PrivateCupsd();
let printer;
let printerPort;
const jobs = [];  // the bytes of each connection to the fake printer
let page;

const till = useTill({
  control: true,
  env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${DEVTOOLS_PORT}`, CUPS_SERVER: cupsd.socket },
  prepare: async () => {
    printer = net.createServer((socket) => {
      const job = { chunks: [], done: false };
      jobs.push(job);
      socket.on('data', (chunk) => job.chunks.push(chunk));
      socket.on('end', () => { job.done = true; socket.end(); });
      socket.on('error', () => { job.done = true; });
    });
    await new Promise((resolve) => printer.listen(0, '127.0.0.1', resolve));
    printerPort = printer.address().port;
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
  if (printer) await new Promise((resolve) => printer.close(resolve));
});

// The printer rows as drawn: each row's value, with "*" when selected.
async function rows() {
  const { root } = await page.send('DOM.getDocument', { depth: -1, pierce: true });
  const found = [];
  const walk = (node) => {
    const attributes = node.attributes || [];
    const at = (name) => { const i = attributes.indexOf(name); return i < 0 ? null : attributes[i + 1]; };
    const value = at('data-row');
    if (value !== null) found.push(value + (/\bsel\b/.test(at('class') || '') ? '*' : ''));
    for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child);
  };
  walk(root);
  return found;
}

async function waitForText(text, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let seen = '';
  while (Date.now() < deadline) {
    seen = await page.text();
    if (seen.includes(text)) return seen;
    await sleep(200);
  }
  throw new Error(`"${text}" did not appear within ${timeoutMs} ms; the page shows: ${seen}`);
}

test('the site lists the queues, the default first, as installed printers', async () => {
  const listed = await site.runInPage('return await window.orvBridge.listPrinters();', 30000);
  assert.deepEqual(listed, [
    { id: 'Kitchen', name: 'Kitchen', kind: 'windows', port: 'socket://127.0.0.1:9', default: true },
    { id: 'Bar', name: 'Bar', kind: 'windows', port: 'socket://127.0.0.1:9' },
    { id: 'Receipt', name: 'Receipt', kind: 'windows', port: `socket://127.0.0.1:${printerPort}` },
  ]);
});

test('the printers screen shows the queues with a saved one selected, and its test page prints', async () => {
  const saved = await site.runInPage(`return await window.__ORV_IPC__.invoke('orv_save_receipt_printer',
    { receipt: { target: { kind: 'windows', name: 'Receipt' }, label: 'Receipt', width: 48, drawer: 'pin2' } });`);
  assert.equal(saved.receipt.target.name, 'Receipt', JSON.stringify(saved));

  await site.runInPage('window.orvBridge.openAdmin(); return true;');
  await waitForText('This screen is not a paired till');
  await page.clickText('Printers');
  await waitForText('Look again');
  const shown = await page.text();
  assert.ok(shown.includes('Receipts print to Receipt'), shown);
  assert.ok(shown.includes('socket://127.0.0.1:9 · Default printer'), shown);
  assert.ok(!shown.includes('Windows'), `the Linux screen names Windows: ${shown}`);
  assert.deepEqual(await rows(), ['win:Kitchen', 'win:Bar', 'win:Receipt*', 'network']);

  // The test button of the selected row: the page goes through the queue.
  const { root } = await page.send('DOM.getDocument', { depth: -1, pierce: true });
  let button = null;
  const walk = (node) => {
    const attributes = node.attributes || [];
    const i = attributes.indexOf('data-arg');
    if (!button && attributes.includes('data-act') && i >= 0 && attributes[i + 1] === 'win:Receipt' &&
      attributes[attributes.indexOf('data-act') + 1] === 'test') button = node;
    for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child);
  };
  walk(root);
  assert.ok(button, 'the Receipt row has a Test button');
  const { model } = await page.send('DOM.getBoxModel', { nodeId: button.nodeId });
  const q = model.border;
  const x = (q[0] + q[2] + q[4] + q[6]) / 4;
  const y = (q[1] + q[3] + q[5] + q[7]) / 4;
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
  }
  await waitForText('Test page sent. Check the ruler fits on one line.', 30000);
  const deadline = Date.now() + 30000;
  while (!(jobs.length === 1 && jobs[0].done) && Date.now() < deadline) await sleep(100);
  assert.equal(jobs.length, 1, 'the fake printer got one job');
  const bytes = Buffer.concat(jobs[0].chunks);
  assert.ok(bytes.subarray(0, 2).equals(Buffer.from([0x1b, 0x40])), `the job starts ${bytes.subarray(0, 8).toString('hex')}`);
  assert.ok(bytes.includes(Buffer.from('Receipt')), 'the test page names the printer');
});
