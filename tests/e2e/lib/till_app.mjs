// Starts the real orvane-till (built with its site URL at the fake site) with
// folders of its own, and keeps its log lines.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { waitUntil } from './wait.mjs';

export function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-e2e-'));
  fs.chmodSync(home, 0o700);
  return home;
}

export class TillApp {
  // `command` and `args` name another program to run the same way (the
  // start-up benchmark runs its baseline window with them).
  constructor(home, { command = process.env.ORV_E2E_BINARY, args = [] } = {}) {
    this.home = home;
    this.command = command;
    this.args = args;
    this.lines = [];
    this.waiters = [];
  }

  // `extraEnv` is added to the program's environment (for example a PATH
  // with stand-in helpers first); `runtimeDir` is its XDG_RUNTIME_DIR, none
  // at all when null.
  start(extraEnv = {}, { runtimeDir = this.home } = {}) {
    const env = {
      ...process.env,
      ...extraEnv,
      HOME: this.home,
      XDG_RUNTIME_DIR: runtimeDir,
      XDG_DATA_HOME: path.join(this.home, 'data'),
      XDG_CONFIG_HOME: path.join(this.home, 'config'),
    };
    if (runtimeDir === null) delete env.XDG_RUNTIME_DIR;
    this.child = spawn(this.command, this.args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => {
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
    });
    let buffer = '';
    const take = (chunk) => {
      buffer += chunk.toString();
      let at;
      while ((at = buffer.indexOf('\n')) >= 0) {
        this.lines.push(buffer.slice(0, at));
        buffer = buffer.slice(at + 1);
        for (const waiter of [...this.waiters]) waiter();
      }
    };
    this.child.stdout.on('data', take);
    this.child.stderr.on('data', take);
    return this;
  }

  get pid() { return this.child.pid; }

  running() { return this.child.exitCode === null && this.child.signalCode === null; }

  // Resolves with the first log line containing `text`, from line number
  // `from` on.
  waitForLine(text, timeoutMs = 30000, from = 0) {
    return waitUntil(this, () => this.lines.slice(from).find((line) => line.includes(text)), timeoutMs,
      () => `no log line with "${text}" within ${timeoutMs} ms:\n${this.lines.join('\n')}`);
  }

  // Resolves with {code, signal} once the program ends by itself; after
  // `timeoutMs` it is killed, which the signal then shows.
  async waitForExit(timeoutMs) {
    const timer = setTimeout(() => this.child.kill('SIGKILL'), timeoutMs);
    const result = await this.exited;
    clearTimeout(timer);
    return result;
  }

  async stop() {
    if (!this.child || !this.running()) return;
    this.child.kill('SIGTERM');
    await this.waitForExit(10000);
  }
}

// The running processes: each one's children and command line.
export function processTable() {
  const children = new Map();
  const cmdlines = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      cmdlines.set(Number(entry), fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0'));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* the process ended meanwhile */ }
  }
  return { children, cmdlines };
}

// Process ids of the web engine's renderer processes below `pid`. Renderers
// are forked by the zygote and keep its command line (--type=zygote), so a
// renderer is an engine process whose parent is an engine process too; one
// started directly says --type=renderer.
export function rendererPids(pid) {
  const { children, cmdlines } = processTable();
  const isEngine = (id) => (cmdlines.get(id) || []).some((arg) => arg.startsWith('--type='));
  const found = [];
  const walk = (parent) => {
    for (const child of children.get(parent) || []) {
      const args = cmdlines.get(child) || [];
      if (args.includes('--type=renderer') || (isEngine(child) && isEngine(parent))) found.push(child);
      walk(child);
    }
  };
  walk(pid);
  return found;
}
