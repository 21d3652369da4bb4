// A CUPS scheduler of the scenario's own: cupsd in the foreground with its
// configuration, spool, cache, state and logs in a temporary folder,
// listening only on a local socket there. Queues are added with lpadmin
// pointed at that socket (-h); the program under test is pointed at it
// through CUPS_SERVER. The system's CUPS is never touched.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const TOOL_DIRS = ['/usr/sbin', '/usr/bin', '/sbin', '/bin'];

function findTool(name) {
  for (const dir of TOOL_DIRS) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch { /* not here */ }
  }
  return null;
}

function lpUser() {
  try {
    const line = fs.readFileSync('/etc/passwd', 'utf8').split('\n').find((l) => l.startsWith('lp:'));
    if (!line) return null;
    const [, , uid, gid] = line.split(':');
    return { uid: Number(uid), gid: Number(gid) };
  } catch {
    return null;
  }
}

// Why the scenario cannot run here, or '' when it can.
export function cupsdMissing() {
  for (const tool of ['cupsd', 'lpadmin']) {
    if (!findTool(tool)) return `${tool} is not installed (Debian package cups): no private CUPS server can be started`;
  }
  if (!lpUser()) return 'there is no user lp for cupsd to run as';
  if (process.getuid() !== 0) return 'cupsd needs root to run its helpers as lp';
  return '';
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function answers(socketPath) {
  return new Promise((resolve) => {
    const s = net.connect(socketPath, () => { s.destroy(); resolve(true); });
    s.on('error', () => resolve(false));
  });
}

export class PrivateCupsd {
  constructor() {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-cupsd-'));
    fs.chmodSync(this.folder, 0o755);  // cupsd's helpers run as lp
    this.socket = path.join(this.folder, 'cups.sock');
    this.child = null;
  }

  async start() {
    const lp = lpUser();
    for (const dir of ['spool', 'cache', 'state', 'log', 'tmp']) {
      fs.mkdirSync(path.join(this.folder, dir));
      fs.chownSync(path.join(this.folder, dir), lp.uid, lp.gid);
    }
    const at = (name) => path.join(this.folder, name);
    fs.writeFileSync(at('cupsd.conf'), [
      `Listen ${this.socket}`, 'LogLevel warn', 'WebInterface No', 'Browsing No',
      '<Location />', '  Order allow,deny', '  Allow all', '</Location>',
      '<Location /admin>', '  Order allow,deny', '  Allow all', '</Location>',
      '<Policy default>', '  <Limit All>', '    Order deny,allow', '  </Limit>', '</Policy>', ''].join('\n'));
    fs.writeFileSync(at('cups-files.conf'), [
      `ServerRoot ${this.folder}`, `RequestRoot ${at('spool')}`, `CacheDir ${at('cache')}`,
      `StateDir ${at('state')}`, `TempDir ${at('tmp')}`, `ErrorLog ${at('log/error_log')}`,
      `AccessLog ${at('log/access_log')}`, `PageLog ${at('log/page_log')}`,
      'User lp', 'Group lp', 'SystemGroup root', 'FileDevice No', ''].join('\n'));
    this.child = spawn(findTool('cupsd'), ['-f', '-c', at('cupsd.conf'), '-s', at('cups-files.conf')],
      { stdio: 'ignore' });
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline) {
      if (await answers(this.socket)) return this;
      if (this.child.exitCode !== null) throw new Error(`cupsd ended at start; its log is in ${at('log')}`);
      await sleep(50);
    }
    throw new Error('cupsd did not start listening within 15 seconds');
  }

  // A raw queue (no driver) printing to `deviceUri`, enabled and accepting jobs.
  addQueue(name, deviceUri) {
    this.lpadmin(['-p', name, '-E', '-v', deviceUri]);
  }

  setDefault(name) {
    this.lpadmin(['-d', name]);
  }

  lpadmin(args) {
    execFileSync(findTool('lpadmin'), ['-h', this.socket, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  }

  async stop() {
    if (this.child && this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill('SIGTERM');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(timer);
    }
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}
