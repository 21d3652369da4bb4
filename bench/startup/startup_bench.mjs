// Start-up benchmark: orvane-till against a bare Qt WebEngine window, the two
// alternating in the same run. Measured for each:
// - the time from process start until the first page has run its script:
//   for orvane-till the start page (its first probe of /build.json reaches
//   the site), for the bare window a small site page that then opens /device;
// - the time until the till page (/device of the fake site) has run its
//   script, and the resident memory of the whole process tree at that moment;
// - the round trip of `orv_alive` from the till page through
//   window.__ORV_IPC__, against the bare window carrying the same page-side
//   script and a web channel object that answers at once.
// Prints medians and the ratios orvane-till / bare. Run inside a network
// namespace (see CMakeLists.txt).
import fs from 'node:fs';

import { FakeSite, SITE_ORIGIN } from '../../tests/e2e/lib/fake_site.mjs';
import { TillApp, makeHome, processTable } from '../../tests/e2e/lib/till_app.mjs';

const bare = process.argv[2];
const till = process.env.ORV_E2E_BINARY;
const runs = Number(process.env.ORV_BENCH_RUNS || 5);
const calls = Number(process.env.ORV_BENCH_CALLS || 300);
if (!bare || !till) {
  console.error('usage: ORV_E2E_BINARY=<orvane-till> node startup_bench.mjs <bench_bare_webengine>');
  process.exit(2);
}

// Resident memory of `pid` and every process below it.
function treeRssKb(pid) {
  const { children } = processTable();
  let total = 0;
  const walk = (id) => {
    try {
      const match = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${id}/status`, 'utf8'));
      if (match) total += Number(match[1]);
    } catch { /* ended */ }
    for (const child of children.get(id) || []) walk(child);
  };
  walk(pid);
  return total;
}

// Runs in the till page: `calls` sequential orv_alive calls after a warm-up;
// returns the mean round trip in milliseconds. The whole loop is timed once,
// as the page's clock is coarse next to one call.
const ALIVE_LOOP = `
  const ipc = window.__ORV_IPC__;
  if (!ipc) throw new Error('no invoke function in this page');
  for (let i = 0; i < 20; i++) await ipc.invoke('orv_alive', {});
  const began = performance.now();
  for (let i = 0; i < ${calls}; i++) {
    const value = await ipc.invoke('orv_alive', {});
    if (value !== null) throw new Error('orv_alive answered ' + JSON.stringify(value));
  }
  return (performance.now() - began) / ${calls};`;

// Starts `command`, waits for its first page (`firstPage` gives the promise)
// and the till page, samples memory, optionally runs the orv_alive loop,
// then ends it.
async function measure(site, command, args, firstPage, withAlive) {
  const home = makeHome();
  const reportsFrom = site.reports.length;
  const requestsFrom = site.requests.length;
  const started = performance.now();
  const app = new TillApp(home, { command, args }).start();
  try {
    const first = firstPage({ reportsFrom, requestsFrom }).then(() => performance.now() - started);
    await site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000, reportsFrom);
    const tillMs = performance.now() - started;
    const result = { firstMs: await first, tillMs, rssKb: treeRssKb(app.pid) };
    if (withAlive) result.alive = await site.runInPage(ALIVE_LOOP, 60000);
    return result;
  } finally {
    await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const site = new FakeSite({ control: true });
// The bare window's first page: it reports, then opens the till page the way
// the start page does.
site.addPage('/first', 'first', `<script>setTimeout(function () { location.replace('/device'); }, 0);</script>`);

const bareFirst = ({ reportsFrom }) =>
  site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/first`, 60000, reportsFrom);
const tillFirst = ({ requestsFrom }) =>
  site.waitForRequest((r) => r.which === 'site' && r.path === '/build.json', 60000, requestsFrom);

await site.start();
const results = { bare: [], till: [], bareAlive: [], tillAlive: [] };
try {
  for (let i = 0; i < runs; i++) {
    results.bare.push(await measure(site, bare, [`${SITE_ORIGIN}/first`], bareFirst, false));
    const tillRun = await measure(site, till, [], tillFirst, true);
    results.till.push(tillRun);
    results.tillAlive.push(tillRun.alive);
    const echoRun = await measure(site, bare, [`${SITE_ORIGIN}/first`, '--echo-channel'], bareFirst, true);
    results.bareAlive.push(echoRun.alive);
  }
} finally {
  await site.stop();
}

const sum = (list, key) => median(list.map((r) => r[key]));
const s = {
  bare: { first: sum(results.bare, 'firstMs'), till: sum(results.bare, 'tillMs'), rss: sum(results.bare, 'rssKb') },
  till: { first: sum(results.till, 'firstMs'), till: sum(results.till, 'tillMs'), rss: sum(results.till, 'rssKb') },
  alive: { bare: median(results.bareAlive), till: median(results.tillAlive) },
};
const ms = (v) => `${v.toFixed(0)} ms`;
const us = (v) => `${(v * 1000).toFixed(0)} µs`;
console.log(`runs: ${runs}, orv_alive calls per run: ${calls}`);
console.log(`bare web engine: first page after ${ms(s.bare.first)}, till page after ${ms(s.bare.till)}, ${s.bare.rss} kB resident, echo round trip ${us(s.alive.bare)}`);
console.log(`orvane-till:     start page after ${ms(s.till.first)}, till page after ${ms(s.till.till)}, ${s.till.rss} kB resident, orv_alive round trip ${us(s.alive.till)}`);
console.log(`ratio first page:  ${(s.till.first / s.bare.first).toFixed(2)}`);
console.log(`ratio till page:   ${(s.till.till / s.bare.till).toFixed(2)}`);
console.log(`ratio memory:      ${(s.till.rss / s.bare.rss).toFixed(2)}`);
console.log(`ratio round trip:  ${(s.alive.till / s.alive.bare).toFixed(2)}`);
