// Peak memory of page calls over the size limit: orvane-till on its fake till
// site, where the till page makes one orv_print call of 10, 100 and 500 MB
// (ORV_BENCH_SIZES_MB), three ways each:
// - "text only": the page builds the data text and calls nothing, the
//   baseline a call's own cost is read against;
// - "invoke": through window.__ORV_IPC__.invoke, as the page shell script
//   calls, which refuses the call in the page;
// - "transport": the same argument text written straight to the web
//   channel transport, as a script that goes round the invoke function
//   could, which the host must refuse itself.
// For each, the peak resident memory (VmHWM, reset before each call through
// /proc/PID/clear_refs) of the till's own process and of its whole process
// tree, as ratios to the same figures while the till stands idle, read in the
// same run. The data text is made with repeat(), which the engine keeps as a
// short rope until something needs it flat, so "text only" costs next to
// nothing; a call that turns it into JSON pays for the flat copies. Needs
// root (clear_refs of the engine's processes). Run with
//   cmake --build build --target bench_call_memory_run
// or in a network namespace of its own, by hand:
//   ORV_E2E_BINARY=<orvane-till built with ORV_SITE_URL=http://127.0.0.1:18123/> \
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
//   unshare --net sh -c 'ip link set lo up && node bench/page_call/call_memory_bench.mjs'
import fs from 'node:fs';

import { RAW_CALLS_SETUP } from '../../tests/e2e/lib/raw_calls.mjs';
import { FakeSite, SITE_ORIGIN } from '../../tests/e2e/lib/fake_site.mjs';
import { TillApp, makeHome } from '../../tests/e2e/lib/till_app.mjs';
import { processTree, sleep } from '../startup/process_stats.mjs';

const till = process.env.ORV_E2E_BINARY;
const sizesMb = (process.env.ORV_BENCH_SIZES_MB || '10,100,500').split(',').map(Number);
if (!till) {
  console.error('usage: ORV_E2E_BINARY=<orvane-till> node call_memory_bench.mjs');
  process.exit(2);
}

const read = (path) => {
  try {
    return fs.readFileSync(path, 'utf8');
  } catch {
    return '';  // the process ended meanwhile
  }
};
const statusKb = (pid, name) => Number((new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(read(`/proc/${pid}/status`)) || [0, 0])[1]);

// Resident memory now (VmRSS) or at its peak since the last reset (VmHWM):
// the till's own process, and its whole tree added up.
function memory(pid, field) {
  const tree = processTree(pid);
  return { tillKb: statusKb(pid, field), treeKb: tree.reduce((sum, id) => sum + statusKb(id, field), 0) };
}
function resetPeaks(pid) {
  for (const id of processTree(pid)) {
    try {
      fs.writeFileSync(`/proc/${id}/clear_refs`, '5');
    } catch {
      // the process ended meanwhile
    }
  }
}

const TARGET = '{"kind":"network","host":"10.77.0.5","port":9100}';
// One call in the till page; resolves with what came back.
const callScript = (way, megabytes) => `
  ${RAW_CALLS_SETUP}
  var hostile = await window.__hostile;
  var data = 'A'.repeat(${megabytes} * 1024 * 1024);
  var target = ${TARGET};
  var answer;
  try {
    if ('${way}' === 'text only') answer = data.length;
    else if ('${way}' === 'invoke') answer = await window.__ORV_IPC__.invoke('orv_print', { target: target, dataB64: data }).catch(String);
    else answer = (await hostile.call('orv_print', JSON.stringify({ target: target, dataB64: data }))).value;
  } catch (e) {
    answer = 'the page could not make the call: ' + e;
  }
  data = null;
  return String(answer).slice(0, 160);`;

const site = new FakeSite({ control: true });
await site.start();
const app = new TillApp(makeHome()).start();
try {
  await site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000);
  // The raw caller's set-up, and the engine's first calls, before idle is read.
  await site.runInPage(`${RAW_CALLS_SETUP}\nawait window.__hostile; return true;`, 30000);
  await sleep(3000);
  const idle = memory(app.pid, 'VmRSS');
  const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
  console.log(`idle: till ${mb(idle.tillKb)}, tree ${mb(idle.treeKb)}`);
  console.log('call      way         answer                                         till peak (x idle)   tree peak (x idle)');
  for (const megabytes of sizesMb) {
    for (const way of ['text only', 'invoke', 'transport']) {
      await sleep(1000);
      resetPeaks(app.pid);
      const answer = await site.runInPage(callScript(way, megabytes), 300000);
      const peak = memory(app.pid, 'VmHWM');
      console.log(`${String(megabytes).padStart(4)} MB   ${way.padEnd(10)}  ${String(answer).slice(0, 45).padEnd(45)}  ` +
        `${mb(peak.tillKb).padStart(8)} (${(peak.tillKb / idle.tillKb).toFixed(2)})   ` +
        `${mb(peak.treeKb).padStart(8)} (${(peak.treeKb / idle.treeKb).toFixed(2)})`);
    }
  }
} finally {
  await app.stop();
  await site.stop();
}
