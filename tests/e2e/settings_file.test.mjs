// A settings file that is not a file: a named pipe at its place, which
// nobody ever writes to. The till still opens its window and the till page
// on the defaults, says so once in its log, keeps the pipe aside as
// till-settings.json.bad, and answers settings calls at once, also when a
// pipe is put there again while it runs.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { makeHome } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const home = makeHome();
const folder = path.join(home, 'config', 'com.orvane.till');
const file = path.join(folder, 'till-settings.json');
const WARNING = '[WARN][orv_till_lib::settings] settings file unreadable (a named pipe, not a regular file); '
  + 'starting from defaults';

function makePipe(at) {
  const made = spawnSync('mkfifo', ['-m', '600', at]);
  assert.equal(made.status, 0, `mkfifo failed: ${made.stderr}`);
}

const isPipe = (at) => fs.lstatSync(at, { throwIfNoEntry: false })?.isFIFO() === true;

const till = useTill({
  control: true,
  home,
  prepare: () => {
    fs.mkdirSync(folder, { recursive: true });
    makePipe(file);
  },
});
const { site } = till;

const warnings = () => till.app.lines.filter((line) => line.endsWith(WARNING));

const getSettings = () => site.runInPage(
  "return await window.__ORV_IPC__.invoke('orv_get_settings', {});", 10000);

test('with a pipe for its settings file the till opens its page on the defaults and warns once', async () => {
  // useTill waited for the till page: the window is up.
  assert.equal(warnings().length, 1, till.app.lines.join('\n'));
  assert.equal(fs.existsSync(file), false);
  assert.equal(isPipe(`${file}.bad`), true);
  assert.deepEqual(await getSettings(), { version: 1, receipt: null, autostart: true });
  assert.equal(warnings().length, 1, 'the pipe set aside is not met again');
});

test('a pipe put there while the till runs does not hold up a settings call', async () => {
  makePipe(file);
  assert.deepEqual(await getSettings(), { version: 1, receipt: null, autostart: true });
  assert.equal(warnings().length, 2, till.app.lines.join('\n'));
  assert.equal(isPipe(`${file}.bad`), true);
  assert.equal(fs.existsSync(file), false);

  // A save writes a plain file in its place.
  const saved = await site.runInPage(`return await window.__ORV_IPC__.invoke('orv_save_receipt_printer',
    { receipt: { target: { kind: 'network', host: '10.77.0.5', port: 9100 }, label: 'Bar', width: 48 } });`, 10000);
  assert.equal(saved.receipt.label, 'Bar');
  assert.equal(fs.lstatSync(file).isFile(), true);
  await till.app.waitForLine('receipt printer set to Some(Network { host: "10.77.0.5", port: 9100 })');
});
