// The till takes no command-line options and no web engine switches from its
// environment: the release program, started with every way of opening the
// web engine's debugging port, opens none and still shows its start page.
// The end-to-end build (ORV_TEST_REMOTE_CONTROL) is the one exception: its
// QTWEBENGINE_REMOTE_DEBUGGING works, which shows the probe can see a port.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, test } from 'node:test';

import { TillApp, makeHome } from './lib/till_app.mjs';

const ARGUMENT_PORT = 9333;     // --webEngineArgs --remote-debugging-port
const VARIABLE_PORT = 9334;     // QTWEBENGINE_REMOTE_DEBUGGING
const FLAGS_PORT = 9335;        // QTWEBENGINE_CHROMIUM_FLAGS
const PORTS = [ARGUMENT_PORT, VARIABLE_PORT, FLAGS_PORT];

const DOORS = {
  args: ['--webEngineArgs', `--remote-debugging-port=${ARGUMENT_PORT}`],
  env: {
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${VARIABLE_PORT}`,
    QTWEBENGINE_CHROMIUM_FLAGS: `--remote-debugging-port=${FLAGS_PORT}`,
  },
};

const apps = [];
after(async () => {
  for (const app of apps) await app.stop();
});

// Resolves true when something accepts a connection on the loopback port.
function listening(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.setTimeout(2000);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('timeout', () => { socket.destroy(); resolve(false); });
    socket.once('error', () => resolve(false));
  });
}

// The ports that something listens on at any time in the 5 s after the
// start page has shown (the engine is up by then).
async function openPorts(app) {
  await app.waitForLine('page loaded: orvtill://localhost/index.html');
  const open = new Set();
  const until = Date.now() + 5000;
  while (Date.now() < until && open.size < PORTS.length) {
    for (const port of PORTS) if (!open.has(port) && await listening(port)) open.add(port);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  assert.ok(app.running(), app.lines.join('\n'));
  return [...open].sort();
}

test('the release program opens no debugging port and still starts', async (t) => {
  const binary = process.env.ORV_RELEASE_BINARY;
  if (!binary) {
    t.skip('ORV_RELEASE_BINARY does not name the release build of orvane-till');
    return;
  }
  const app = new TillApp(makeHome(), { command: binary, args: DOORS.args }).start(DOORS.env);
  apps.push(app);
  assert.deepEqual(await openPorts(app), []);
  await app.stop();
});

test('the end-to-end build opens only the port QTWEBENGINE_REMOTE_DEBUGGING names', async () => {
  const app = new TillApp(makeHome(), { args: DOORS.args }).start(DOORS.env);
  apps.push(app);
  assert.deepEqual(await openPorts(app), [VARIABLE_PORT]);
  await app.stop();
});
