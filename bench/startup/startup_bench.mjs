// Start-up benchmark: time from process start until the till page (/device
// of the fake site) has run its script, and the resident memory of the whole
// process tree at that moment, for orvane-till and for a bare Qt WebEngine
// window opening the same page directly, alternating in the same run. Prints
// medians and the ratios orvane-till / bare. Run inside a network namespace
// (see CMakeLists.txt).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { FakeSite, SITE_ORIGIN } from '../../tests/e2e/lib/fake_site.mjs';

const bare = process.argv[2];
const till = process.env.ORV_E2E_BINARY;
const runs = Number(process.env.ORV_BENCH_RUNS || 5);
if (!bare || !till) {
  console.error('usage: ORV_E2E_BINARY=<orvane-till> node startup_bench.mjs <bench_bare_webengine>');
  process.exit(2);
}

function treeRssKb(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* ended */ }
  }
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

async function measure(site, command, args) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-bench-'));
  fs.chmodSync(home, 0o700);
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: home,
                XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') };
  const from = site.reports.length;
  const started = performance.now();
  const child = spawn(command, args, { env, stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  await site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000, from);
  const ms = performance.now() - started;
  const rssKb = treeRssKb(child.pid);
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
  await exited;
  clearTimeout(timer);
  fs.rmSync(home, { recursive: true, force: true });
  return { ms, rssKb };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const site = new FakeSite();
await site.start();
const results = { till: [], bare: [] };
for (let i = 0; i < runs; i++) {
  results.bare.push(await measure(site, bare, [`${SITE_ORIGIN}/device`, '/device']));
  results.till.push(await measure(site, till, []));
}
await site.stop();

const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = { ms: median(list.map((r) => r.ms)), rssKb: median(list.map((r) => r.rssKb)) };
}
console.log(`runs: ${runs}`);
console.log(`bare web engine: till page after ${summary.bare.ms.toFixed(0)} ms, ${summary.bare.rssKb} kB resident`);
console.log(`orvane-till:     till page after ${summary.till.ms.toFixed(0)} ms (via the start page), ${summary.till.rssKb} kB resident`);
console.log(`ratio time:   ${(summary.till.ms / summary.bare.ms).toFixed(2)}`);
console.log(`ratio memory: ${(summary.till.rssKb / summary.bare.rssKb).toFixed(2)}`);
