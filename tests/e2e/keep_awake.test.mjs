// Keep-awake at start on Linux: the till asks the session's screen saver to
// hold off idleness (from a worker thread, so that its first page does not
// wait for the bus); with nobody to ask it says why in the log and runs on.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';

import { FakeSite, SITE_ORIGIN } from './lib/fake_site.mjs';
import { TillApp, makeHome } from './lib/till_app.mjs';

const SCREEN_SAVER = path.join(path.dirname(fileURLToPath(import.meta.url)), 'lib', 'screen_saver.py');
const PYTHON = '/usr/bin/python3';
const NO_SYSTEM_BUS = 'unix:path=/nonexistent/orv-test-system-bus';

const runs = (command, args) => spawnSync(command, args, { stdio: 'ignore' }).status === 0;
const missing = !runs('dbus-daemon', ['--version']) ? 'no dbus-daemon'
  : !runs(PYTHON, ['-c', 'import dbus, gi']) ? 'no python3-dbus and python3-gi' : false;

const helpers = [];
after(async () => {
  for (const helper of helpers) {
    await helper.stop();
    fs.rmSync(helper.home, { recursive: true, force: true });
  }
});

// A helper program (bus, screen saver) whose output lines are kept.
function startHelper(command, args, env = {}) {
  const helper = new TillApp(makeHome(), { command, args }).start(env);
  helpers.push(helper);
  return helper;
}

// Starts a session bus of the test's own, the screen saver on it when asked
// for, the fake site and the till on that bus (and no system bus); resolves
// once the till page is open.
async function tillOnBus({ screenSaver }) {
  const bus = startHelper('dbus-daemon', ['--session', '--nofork', '--print-address']);
  const address = (await bus.waitForLine('unix:')).trim();
  let saver = null;
  if (screenSaver) {
    saver = startHelper(PYTHON, [SCREEN_SAVER], { DBUS_SESSION_BUS_ADDRESS: address });
    await saver.waitForLine('ready');
  }
  const site = new FakeSite();
  await site.start();
  const home = makeHome();
  const app = new TillApp(home).start({ DBUS_SESSION_BUS_ADDRESS: address, DBUS_SYSTEM_BUS_ADDRESS: NO_SYSTEM_BUS });
  const stop = async () => {
    await app.stop();
    await site.stop();
    fs.rmSync(home, { recursive: true, force: true });
  };
  try {
    await site.waitForReport((r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}/device`, 60000);
  } catch (error) {
    await stop();
    throw error;
  }
  return { app, saver, stop };
}

test('the till asks the session screen saver to keep the PC awake', { skip: missing }, async () => {
  const { app, saver, stop } = await tillOnBus({ screenSaver: true });
  try {
    const asked = await saver.waitForLine('inhibit ');
    assert.equal(asked, 'inhibit Orvane Till|the till is in use');
    // Asked once, and granted: no warning.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(saver.lines.filter((line) => line.startsWith('inhibit ')).length, 1);
    assert.ok(!app.lines.some((line) => line.includes('could not keep the PC awake')), app.lines.join('\n'));
  } finally {
    await stop();
  }
});

test('with no screen saver and no system bus the till logs why and runs on', { skip: missing }, async () => {
  const { app, stop } = await tillOnBus({ screenSaver: false });
  try {
    const warning = await app.waitForLine('could not keep the PC awake: ');
    assert.match(warning, /\[WARN\]\[orv_till_lib\] could not keep the PC awake: screen saver: org\.freedesktop\.DBus\.Error\.ServiceUnknown/);
    assert.ok(warning.includes('no system bus'), warning);
    assert.ok(app.running());
  } finally {
    await stop();
  }
});
