// Start-up benchmark: orvane-till against a bare Qt WebEngine window that
// makes the same hop (a page under the till's local scheme that probes the
// site, then replaces itself with /device) and carries the plainest page
// call there is (a web channel object whose invoke(command, argsText)
// returns "null", one JSON.stringify and one JSON.parse in the page), all
// programs alternating in the same run. Measured for each:
// - the time from process start until the site is probed (its /build.json
//   is requested) and until the till page (/device) has run its script;
// - the CPU time the whole process tree used until then, which shared
//   machines disturb far less than the times;
// - the proportional memory (PSS) of the whole process tree 2 s after the
//   till page, and its private memory (USS); then both again 10 s after it,
//   once the engine has given back what only the first frames needed (its
//   compositor frees tiles left unused for a few seconds, so a page shown
//   before the till page, such as the start page, still counts at 2 s);
// - the mean round trip of 2,000 `orv_alive` calls from the till page
//   through window.__ORV_IPC__, against the same number of calls to the
//   bare window's plain echo (and, in each line of the breakdown, to that
//   window with the piece added), and the CPU time all processes used per
//   call.
// The breakdown runs the bare window with one of the till's own pieces added
// at a time (bare_webengine.cpp names them), so each line says what that
// piece costs; "every piece" adds them all, and what remains between it and
// orvane-till is the program's own start-up work. Prints medians and the
// ratios to the bare window. Run inside a network namespace (CMakeLists.txt).
// Each run starts in a new home folder, as on a till's first day; with
// ORV_BENCH_STARTS=later each program keeps one home folder, started once
// unmeasured, so the runs are the starts of every other day (the disk
// profile's databases and cache exist already).
// ORV_BENCH_RUNS, ORV_BENCH_CALLS, ORV_BENCH_SETTLE_MS and
// ORV_BENCH_SETTLED_MS change the rounds, the orv_alive calls and the two
// waits before memory is read; ORV_BENCH_ONLY and ORV_BENCH_COMPARE are below.
import fs from 'node:fs';

import { FakeSite, SITE_ORIGIN } from '../../tests/e2e/lib/fake_site.mjs';
import { TillApp, makeHome } from '../../tests/e2e/lib/till_app.mjs';
import { median, sleep, treeCpuMs, treePssByMapping, treePssKb, treeUssKb } from './process_stats.mjs';

const bare = process.argv[2];
const till = process.env.ORV_E2E_BINARY;
const runs = Number(process.env.ORV_BENCH_RUNS || 5);
const calls = Number(process.env.ORV_BENCH_CALLS || 2000);
const settleMs = Number(process.env.ORV_BENCH_SETTLE_MS || 2000);
const settledMs = Math.max(settleMs, Number(process.env.ORV_BENCH_SETTLED_MS || 10000));
// When memory is read, in ms after the till page.
const memoryReads = [settleMs, settledMs];
// ORV_BENCH_MAPPINGS=1 also prints, from the last round, where the till's
// PSS differs from the bare window's by more than 100 kB, by mapping, at
// both reads.
const showMappings = Boolean(process.env.ORV_BENCH_MAPPINGS);
const laterStarts = process.env.ORV_BENCH_STARTS === 'later';
if (!['first', 'later', undefined].includes(process.env.ORV_BENCH_STARTS)) {
  console.error('ORV_BENCH_STARTS is first or later');
  process.exit(2);
}
if (!bare || !till) {
  console.error('usage: ORV_E2E_BINARY=<orvane-till> node startup_bench.mjs <bench_bare_webengine>');
  process.exit(2);
}

// Runs in the till page: `calls` sequential orv_alive calls after a warm-up;
// returns the mean round trip in milliseconds. The whole loop is timed once,
// as the page's clock is coarse next to one call.
const ALIVE_LOOP = `
  const ipc = window.__ORV_IPC__;
  if (!ipc) throw new Error('no invoke function in this page');
  for (let i = 0; i < 50; i++) await ipc.invoke('orv_alive', {});
  const began = performance.now();
  for (let i = 0; i < ${calls}; i++) {
    const value = await ipc.invoke('orv_alive', {});
    if (value !== null) throw new Error('orv_alive answered ' + JSON.stringify(value));
  }
  return (performance.now() - began) / ${calls};`;

// The bare window with the plain echo and `pieces`; echo-channel and scripts
// put the till's invoke script in the plain echo's place. Each runs the
// orv_alive loop, so each line also says what its piece does to a call.
const bareWith = (...pieces) => ({ command: bare, args: [SITE_ORIGIN, 'plain-echo', ...pieces], alive: true });
const programs = {
  bare: { label: 'bare web view, plain echo', ...bareWith() },
  window: { label: 'bare web view, no channel', command: bare, args: [SITE_ORIGIN] },
  echo: { label: '+ till invoke script', ...bareWith('echo-channel') },
  scripts: { label: '+ till page scripts', ...bareWith('scripts') },
  profile: { label: '+ named disk profile', ...bareWith('disk-profile') },
  startPage: { label: '+ till start page', ...bareWith('start-page') },
  keepAwake: { label: '+ keep-awake (D-Bus)', ...bareWith('keep-awake') },
  tillPage: { label: '+ till page class', ...bareWith('till-page') },
  fullScreen: { label: '+ full screen', ...bareWith('full-screen') },
  every: {
    label: 'bare with every piece',
    ...bareWith('scripts', 'disk-profile', 'start-page', 'keep-awake', 'till-page', 'full-screen'),
  },
  till: { label: 'orvane-till', command: till, args: [], alive: true },
};
// Another orvane-till (an earlier build, say) alternating with the rest.
if (process.env.ORV_BENCH_COMPARE) {
  programs.other = { label: 'orvane-till (compared)', command: process.env.ORV_BENCH_COMPARE, args: [], alive: true };
}
// ORV_BENCH_ONLY=profile,startPage runs only those besides the bare window,
// the till invoke script's echo and the orvane-tills.
if (process.env.ORV_BENCH_ONLY) {
  const keep = new Set(['bare', 'echo', 'till', 'other', ...process.env.ORV_BENCH_ONLY.split(',')]);
  for (const name of Object.keys(programs)) if (!keep.has(name)) delete programs[name];
}

// Resolves when a till page (/device) reports in after the `from`th report.
function tillPageShown(site, from) {
  return site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000, from);
}

// Starts one program, waits for the probe and the till page, samples memory
// at each of memoryReads, optionally runs the orv_alive loop, then ends it.
async function measure(site, program, home) {
  const reportsFrom = site.reports.length;
  const requestsFrom = site.requests.length;
  const started = performance.now();
  const app = new TillApp(home, { command: program.command, args: program.args }).start();
  try {
    const probe = site.waitForRequest((r) => r.which === 'site' && r.path === '/build.json', 60000, requestsFrom)
      .then(() => performance.now() - started);
    await tillPageShown(site, reportsFrom);
    const result = { probeMs: await probe, tillMs: performance.now() - started, cpuMs: treeCpuMs(app.pid), memory: [] };
    let waited = 0;
    for (const afterMs of memoryReads) {
      await sleep(afterMs - waited);
      waited = afterMs;
      result.memory.push({
        pssKb: treePssKb(app.pid),
        ussKb: treeUssKb(app.pid),
        mappings: showMappings ? treePssByMapping(app.pid) : null,
      });
    }
    if (program.alive) {
      const cpuBefore = treeCpuMs(app.pid);
      result.alive = await site.runInPage(ALIVE_LOOP, 120000);
      // The warm-up's calls are few next to the timed ones.
      result.aliveCpuUs = ((treeCpuMs(app.pid) - cpuBefore) * 1000) / calls;
    }
    return result;
  } finally {
    await app.stop();
  }
}

// A start in `home` that is not measured: it leaves the profile behind.
async function startOnce(site, program, home) {
  const reportsFrom = site.reports.length;
  const app = new TillApp(home, { command: program.command, args: program.args }).start();
  try {
    await tillPageShown(site, reportsFrom);
    await sleep(settleMs);
  } finally {
    await app.stop();
  }
}

const site = new FakeSite({ control: true });
// The till page draws text, as every till page does: without it the bare
// window would never set up a font, and that cost (fontconfig in the browser
// process, font files in the renderer) would count against the start page,
// which only meets it first. ORV_BENCH_TEXTLESS=1 keeps the empty page.
if (!process.env.ORV_BENCH_TEXTLESS) {
  site.addPage('/device', 'device', `<main style="font-family: system-ui, sans-serif">
  <h1>Table 4</h1><p>2 x Espresso <span>5,00</span></p><p>Pair this till: <kbd style="font-family: monospace">A7Q-22K</kbd></p>
</main>`);
}
await site.start();
const names = Object.keys(programs);
const results = Object.fromEntries(names.map((name) => [name, []]));
const homes = laterStarts ? Object.fromEntries(names.map((name) => [name, makeHome()])) : {};
try {
  for (const name of Object.keys(homes)) await startOnce(site, programs[name], homes[name]);
  for (let i = 0; i < runs; i++) {
    // Each round starts with another program, so none always runs first.
    for (let k = 0; k < names.length; k++) {
      const name = names[(i + k) % names.length];
      const home = homes[name] || makeHome();
      try {
        results[name].push(await measure(site, programs[name], home));
      } finally {
        if (!homes[name]) fs.rmSync(home, { recursive: true, force: true });
      }
    }
  }
} finally {
  await site.stop();
  for (const home of Object.values(homes)) fs.rmSync(home, { recursive: true, force: true });
}

const medOf = (name, pick) => median(results[name].map(pick));
const med = (name, key) => medOf(name, (r) => r[key]);
// The median of a memory read's `key` for `name`, and its difference to the bare window's.
const memoryMedian = (name, i, key) => medOf(name, (r) => r.memory[i][key]);
const memoryOver = (name, i, key) => memoryMedian(name, i, key) - memoryMedian('bare', i, key);
const pad = (text, width) => String(text).padEnd(width);
const num = (v, width) => String(v).padStart(width);
const mb = (kb) => (kb / 1024).toFixed(1);
const seconds = (ms) => `${ms / 1000}s`;
console.log(`runs: ${runs} (alternating, ${laterStarts ? 'later starts in one home each' : 'first starts in new homes'}), ` +
  `orv_alive calls per run: ${calls}, ` +
  `memory ${memoryReads.map((ms) => `${ms} ms`).join(' and ')} after the till page`);
const memoryColumns = memoryReads.flatMap((ms, i) => [['PSS', i, 'pssKb', ms], ['USS', i, 'ussKb', ms]]);
console.log(`${pad('program', 28)}${num('probe ms', 10)}${num('Δ', 7)}${num('/device ms', 12)}${num('Δ', 7)}` +
  `${num('CPU ms', 9)}${num('Δ', 7)}${memoryColumns.map(([head, , , ms]) => `${num(`${head} ${seconds(ms)} MB`, 12)}${num('Δ', 7)}`).join('')}`);
for (const name of names) {
  const times = [['probeMs', 10], ['tillMs', 12], ['cpuMs', 9]]
    .map(([key, width]) => `${num(med(name, key).toFixed(0), width)}${num((med(name, key) - med('bare', key)).toFixed(0), 7)}`);
  const memory = memoryColumns
    .map(([, i, key]) => `${num(mb(memoryMedian(name, i, key)), 12)}${num(mb(memoryOver(name, i, key)), 7)}`);
  console.log(`${pad(programs[name].label, 28)}${times.join('')}${memory.join('')}`);
}
const us = (v) => `${(v * 1000).toFixed(0)} µs`;
console.log('orv_alive round trip and CPU per call (all processes):');
for (const name of names.filter((program) => programs[program].alive)) {
  console.log(`  ${pad(programs[name].label, 28)}${num(us(med(name, 'alive')), 9)}${num(`${med(name, 'aliveCpuUs').toFixed(0)} µs`, 9)}`);
}
// The ratios to the bare window, for orvane-till and the compared one.
for (const name of ['till', ...(programs.other ? ['other'] : [])]) {
  const ratio = (key) => (med(name, key) / med('bare', key)).toFixed(2);
  console.log(`${programs[name].label}:`);
  console.log(`  ratio start -> probe:     ${ratio('probeMs')}`);
  console.log(`  ratio start -> /device:   ${ratio('tillMs')}`);
  console.log(`  ratio round trip:         ${ratio('alive')}`);
  console.log(`  ratio CPU per call:       ${ratio('aliveCpuUs')}`);
  console.log(`  ratio CPU to /device:     ${ratio('cpuMs')}`);
  memoryReads.forEach((ms, i) => {
    console.log(`  PSS over the bare window ${ms / 1000} s after the till page: ${mb(memoryOver(name, i, 'pssKb'))} MB; ` +
      `USS ${mb(memoryOver(name, i, 'ussKb'))} MB`);
  });
}
console.log('(PSS drops while other web engine programs run; USS does not)');
if (showMappings) {
  // Rows where the till differs from the bare window; a column for each
  // program run, each the difference to the bare window.
  memoryReads.forEach((ms, i) => {
    const last = (program) => results[program].at(-1).memory[i].mappings;
    const others = Object.keys(results).filter((program) => program !== 'bare' && results[program].length);
    const bareMaps = last('bare');
    const tillMaps = last('till');
    const rows = [...new Set([...bareMaps.keys(), ...tillMaps.keys()])]
      .filter((name) => Math.abs((tillMaps.get(name) || 0) - (bareMaps.get(name) || 0)) > 100)
      .sort((x, y) => ((tillMaps.get(y) || 0) - (bareMaps.get(y) || 0)) - ((tillMaps.get(x) || 0) - (bareMaps.get(x) || 0)));
    console.log(`PSS by mapping ${ms / 1000} s after the till page, last round, kB over the bare window:`);
    console.log(`${'bare'.padStart(8)}${others.map((program) => program.slice(0, 9).padStart(10)).join('')}  mapping`);
    for (const name of rows) {
      const b = bareMaps.get(name) || 0;
      console.log(`${String(b).padStart(8)}${others.map((program) => String((last(program).get(name) || 0) - b).padStart(10)).join('')}  ${name}`);
    }
  });
}
