// What the start-up and soak benchmarks read about a process from /proc.
import fs from 'node:fs';

import { processTable } from '../../tests/e2e/lib/till_app.mjs';

function read(path) {
  try {
    return fs.readFileSync(path, 'utf8');
  } catch {
    return '';  // the process ended meanwhile
  }
}

function field(text, name) {
  const match = new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text);
  return match ? Number(match[1]) : 0;
}

// `pid` and every process below it.
export function processTree(pid) {
  const { children } = processTable();
  const all = [];
  const walk = (id) => {
    all.push(id);
    for (const child of children.get(id) || []) walk(child);
  };
  walk(pid);
  return all;
}

// Proportional set size of the whole tree in kB: shared pages (the engine's
// libraries, shared between browser, zygote and renderers) count once, which
// resident sizes added up would not.
export function treePssKb(pid) {
  return processTree(pid).reduce((sum, id) => sum + field(read(`/proc/${id}/smaps_rollup`), 'Pss'), 0);
}

// PSS of the whole tree in kB by what is mapped (a library's or file's
// name, [heap], [anon] and so on), for finding where a difference lies.
export function treePssByMapping(pid) {
  const sums = new Map();
  for (const id of processTree(pid)) {
    const kind = /--type=([\w-]+)/.exec(read(`/proc/${id}/cmdline`).replaceAll('\0', ' '));
    let name = '';
    for (const line of read(`/proc/${id}/smaps`).split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        name = head[1] ? head[1].split('/').pop() : '[anon]';
        // The engine's shared memory files have a random name each.
        // Which process holds it tells a page's tiles (renderer) from the
        // compositor's frames (browser, gpu-process).
        if (name.startsWith('.org.chromium.Chromium.')) {
          name = `(engine shared memory, ${kind ? kind[1] : 'browser'})`;
        }
        continue;
      }
      const pss = /^Pss:\s+(\d+)/.exec(line);
      if (pss) sums.set(name, (sums.get(name) || 0) + Number(pss[1]));
    }
  }
  return sums;
}

// CPU time (user and system) used so far by `pid` and every live process
// below it, in ms. Unlike the wall-clock times it hardly moves when other
// work shares the machine.
export function treeCpuMs(pid) {
  const tick = 1000 / 100;  // USER_HZ is 100 on Linux
  return processTree(pid).reduce((sum, id) => {
    const stat = read(`/proc/${id}/stat`);
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    const cpu = (Number(fields[11]) + Number(fields[12])) * tick;
    return Number.isFinite(cpu) ? sum + cpu : sum;
  }, 0);
}

// Private memory (USS) of the whole tree in kB: pages no other process
// maps. PSS also splits the shared library pages with every other process
// mapping them, so it drops while another web engine program runs on the
// machine; USS does not.
export function treeUssKb(pid) {
  return processTree(pid).reduce((sum, id) => {
    const rollup = read(`/proc/${id}/smaps_rollup`);
    return sum + field(rollup, 'Private_Clean') + field(rollup, 'Private_Dirty');
  }, 0);
}

// The browser process itself: memory, threads, open descriptors and how many
// of them are sockets.
export function processStats(pid) {
  const status = read(`/proc/${pid}/status`);
  let fds = 0;
  let sockets = 0;
  try {
    for (const entry of fs.readdirSync(`/proc/${pid}/fd`)) {
      fds += 1;
      try {
        if (fs.readlinkSync(`/proc/${pid}/fd/${entry}`).startsWith('socket:')) sockets += 1;
      } catch { /* closed meanwhile */ }
    }
  } catch { /* ended */ }
  return {
    rssKb: field(status, 'VmRSS'),
    pssKb: field(read(`/proc/${pid}/smaps_rollup`), 'Pss'),
    threads: field(status, 'Threads'),
    fds,
    sockets,
    treePssKb: treePssKb(pid),
    treeUssKb: treeUssKb(pid),
    processes: processTree(pid).length,
  };
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
