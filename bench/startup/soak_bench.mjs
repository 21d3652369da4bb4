// Soak benchmark: does orvane-till keep its footprint over a long day? It
// starts the till, warms it up, samples the browser process (memory,
// threads, open files, sockets) and the tree's PSS, then, in each of two
// rounds, makes 10,000 bridge calls, 1,000 prints to a fake network printer
// on loopback and 20 renderer recoveries, lets it settle and samples again.
// Prints each sample and each round's growth. PSS moves whenever another web
// engine program starts or ends on the machine; RSS and USS do not. Run inside a network namespace holding 10.77.0.5 on lo
// (CMakeLists.txt).
import fs from 'node:fs';
import net from 'node:net';

import { FakeSite, SITE_ORIGIN } from '../../tests/e2e/lib/fake_site.mjs';
import { TillApp, makeHome, rendererPids } from '../../tests/e2e/lib/till_app.mjs';
import { processStats, sleep } from './process_stats.mjs';

const till = process.env.ORV_E2E_BINARY;
const calls = Number(process.env.ORV_SOAK_CALLS || 10000);
const prints = Number(process.env.ORV_SOAK_PRINTS || 1000);
const recoveries = Number(process.env.ORV_SOAK_RECOVERIES || 20);
const settleMs = Number(process.env.ORV_BENCH_SETTLE_MS || 5000);
// A second round tells a leak (it grows again by as much) from caches that
// fill once (it does not).
const rounds = Number(process.env.ORV_SOAK_ROUNDS || 2);
if (!till) {
  console.error('usage: ORV_E2E_BINARY=<orvane-till> node soak_bench.mjs');
  process.exit(2);
}

const PRINTER = { kind: 'network', host: '10.77.0.5', port: 9100 };
let printed = 0;
const printer = net.createServer((socket) => {
  socket.on('data', () => {});
  socket.on('end', () => { printed += 1; socket.end(); });
  socket.on('error', () => {});
});
await new Promise((resolve) => printer.listen(PRINTER.port, PRINTER.host, resolve));

const site = new FakeSite({ control: true });
await site.start();
const home = makeHome();
const app = new TillApp(home).start();
const onDevice = (from) =>
  site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000, from);

// `count` bridge calls in rounds of a few commands each: liveness, device
// info, the saved settings, and a command the access list refuses.
const callLoop = (count) => `
  const ipc = window.__ORV_IPC__;
  for (let i = 0; i < ${count}; i += 4) {
    await ipc.invoke('orv_alive', {});
    await ipc.invoke('orv_info', {});
    await ipc.invoke('orv_get_settings', {});
    await ipc.invoke('orv_no_such_command', {}).catch(() => null);
  }
  return true;`;

const receipt = Buffer.from('\x1b@Table 4\n2 x Espresso   5,00\n\x1dV\x00', 'latin1').toString('base64');
const printLoop = (count) => `
  for (let i = 0; i < ${count}; i++) {
    const reply = await window.orvBridge.print(${JSON.stringify(PRINTER)}, ${JSON.stringify(receipt)});
    if (!reply.ok) throw new Error(JSON.stringify(reply));
  }
  return true;`;

async function recover() {
  const from = site.reports.length;
  for (const pid of rendererPids(app.pid)) process.kill(pid, 'SIGKILL');
  await onDevice(from);
}

async function work(scale) {
  for (let done = 0; done < calls * scale; done += 1000) await site.runInPage(callLoop(Math.min(1000, calls * scale - done)), 120000);
  for (let done = 0; done < prints * scale; done += 100) await site.runInPage(printLoop(Math.min(100, prints * scale - done)), 120000);
  for (let i = 0; i < Math.max(1, Math.round(recoveries * scale)); i++) await recover();
}

const growth = (label, a, b) => console.log(`${label.padEnd(9)} RSS ${((b.rssKb - a.rssKb) / 1024).toFixed(1)} MB, ` +
  `PSS ${((b.pssKb - a.pssKb) / 1024).toFixed(1)} MB, tree PSS ${((b.treePssKb - a.treePssKb) / 1024).toFixed(1)} MB, ` +
  `tree USS ${((b.treeUssKb - a.treeUssKb) / 1024).toFixed(1)} MB, ` +
  `threads ${b.threads - a.threads}, open files ${b.fds - a.fds}, sockets ${b.sockets - a.sockets}`);

const show = (label, s) => console.log(`${label.padEnd(9)} RSS ${(s.rssKb / 1024).toFixed(1)} MB, PSS ${(s.pssKb / 1024).toFixed(1)} MB, ` +
  `tree PSS ${(s.treePssKb / 1024).toFixed(1)} MB, tree USS ${(s.treeUssKb / 1024).toFixed(1)} MB in ${s.processes} processes, ${s.threads} threads, ${s.fds} open files, ${s.sockets} sockets`);

try {
  await onDevice(0);
  // Warm-up: pools and caches that are made once on first use are not growth.
  await work(0.05);
  await sleep(settleMs);
  const samples = [processStats(app.pid)];
  const printedBefore = printed;
  const began = performance.now();
  for (let round = 0; round < rounds; round++) {
    await work(1);
    await sleep(settleMs);
    samples.push(processStats(app.pid));
  }
  const tookS = (performance.now() - began) / 1000;
  console.log(`${rounds} rounds of ${calls} bridge calls, ${prints} prints and ${recoveries} renderer recoveries ` +
    `in ${tookS.toFixed(0)} s (${printed - printedBefore} prints received)`);
  show('before', samples[0]);
  samples.slice(1).forEach((sample, i) => {
    show(`round ${i + 1}`, sample);
    growth(`growth ${i + 1}`, samples[i], sample);
  });
} finally {
  await app.stop();
  await site.stop();
  await new Promise((resolve) => printer.close(resolve));
  fs.rmSync(home, { recursive: true, force: true });
}
