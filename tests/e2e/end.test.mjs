// A start while the previous till is still ending (here: "Exit to Windows"
// with prints in flight to a printer that never accepts) gets a window of
// its own: an ending till stops answering hand-overs at once.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, test } from 'node:test';

import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { TillApp } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const PRINTER = { kind: 'network', host: '10.77.0.5', port: 9100 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A printer that listens but never accepts: its accept queue (backlog 0) is
// filled by connections of its own, so the till's connection attempts get
// no answer and run into the till's own connect limit.
const STUCK_PRINTER = `
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((sys.argv[1], int(sys.argv[2])))
server.listen(0)
fillers = []
for _ in range(4):
    c = socket.socket()
    c.setblocking(False)
    try:
        c.connect((sys.argv[1], int(sys.argv[2])))
    except BlockingIOError:
        pass
    fillers.append(c)
print('ready', flush=True)
sys.stdin.read()
`;

let printer;
let second;

function startStuckPrinter() {
  const child = spawn('python3', ['-c', STUCK_PRINTER, PRINTER.host, String(PRINTER.port)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.stdout.once('data', (chunk) => {
      if (chunk.toString().includes('ready')) resolve(child);
      else reject(new Error(`the stuck printer said ${chunk}`));
    });
  });
}

const till = useTill({
  control: true,
  prepare: async () => { printer = await startStuckPrinter(); },
});
const { site } = till;

after(async () => {
  await second?.stop();
  printer?.stdin.end();
  printer?.kill();
});

test('a start 1.5 s after "Exit to Windows" with prints in flight shows its own window', async () => {
  const data = Buffer.from('\x1b@Table 4\n').toString('base64');
  // Three prints to the printer that never accepts, not awaited.
  await site.runInPage(`
    for (let i = 0; i < 3; i++) window.orvBridge.print(${JSON.stringify(PRINTER)}, ${JSON.stringify(data)}).catch(() => {});
    return true;`);
  await sleep(1000);  // the first is connecting, the others wait their turn
  await site.runInPage(
    `setTimeout(function () { window.__ORV_IPC__.invoke('orv_exit', {}); }, 100); return true;`);
  await till.app.waitForLine('exit to Windows from the admin menu');
  await sleep(1500);

  const from = site.reports.length;
  second = new TillApp(till.home).start();
  const started = await Promise.race([
    second.waitForLine(`, site ${SITE_ORIGIN}/`, 30000).then(() => 'started'),
    second.exited.then(({ code, signal }) => `ended with ${code ?? signal}:\n${second.lines.join('\n')}`),
  ]);
  assert.equal(started, 'started');
  // Its window shows the start page, which goes on to the site. (The start
  // page's own load may not finish before it replaces itself, so the site
  // page is what is waited for.)
  await till.onSite('/device', from);
  assert.ok(second.running(), 'the new till ended');

  const { code, signal } = await till.app.waitForExit(30000);
  assert.equal(signal, null, 'the old till did not end by itself');
  assert.equal(code, 0);
  // Whether the prints were still waiting on the printer when it ended
  // depends on the printer's connect limit against the end's own limit; the
  // host's tests drive an end that outlasts its work.
  assert.ok(second.running(), 'the new till ended with the old one');
});
