// Where the till window may go: https pages of other hosts open in the
// default browser instead, other addresses are blocked, and the till stays
// on its page either way.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { DEVTOOLS_PORT, connectPage } from './lib/devtools.mjs';
import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { makeHome } from './lib/till_app.mjs';
import { useTill } from './lib/use_till.mjs';

const home = makeHome();
const bin = path.join(home, 'bin');
const opened = path.join(home, 'opened.txt');
let page;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Follows a link the way a user would: a click on an anchor, as part of a
// user gesture (without one the engine drops mail and phone links itself).
const follow = (href) => page.evaluate(`
  var a = document.createElement('a');
  a.href = ${JSON.stringify(href)};
  a.textContent = 'link';
  document.body.appendChild(a);
  a.click();
  true`, { userGesture: true });

const till = useTill({
  control: true,
  home,
  env: { PATH: `${bin}:${process.env.PATH}`, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${DEVTOOLS_PORT}` },
  prepare: ({ site }) => {
    // A stand-in default-browser opener that records what it was asked to open.
    fs.mkdirSync(bin);
    fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
    // A site address that redirects to a page of the other origin.
    site.addRoute('/elsewhere', (req, res) => {
      res.writeHead(302, { Location: 'http://127.0.0.1:18124/landed' });
      res.end();
    });
  },
});
const { site } = till;

before(async () => {
  page = await connectPage(`${SITE_ORIGIN}/device`);
});

after(() => page?.close());

async function assertStillOnDevice() {
  // Give a navigation that was wrongly let through time to happen.
  await sleep(1500);
  assert.equal(await site.runInPage('return location.href;'), `${SITE_ORIGIN}/device`);
}

test('a link to another https host opens in the default browser, not in the till', async () => {
  const url = 'https://other.example/menu?x=1';
  await follow(url);
  await till.app.waitForLine(`opening ${url} in the default browser`);
  await assertStillOnDevice();
  const deadline = Date.now() + 10000;
  while (!fs.existsSync(opened) && Date.now() < deadline) await sleep(100);
  assert.deepEqual(fs.readFileSync(opened, 'utf8').trim().split('\n'), [url]);
  assert.ok(!till.app.lines.some((line) => line.includes('restarting the till page')), till.app.lines.join('\n'));
});

const blocked = [
  ['http on another host', 'http://other.example/page'],
  ['http on the site host, another port', 'http://127.0.0.1:18125/till'],
  ['a mail address', 'mailto:manager@other.example'],
  ['a phone number', 'tel:+441234567890'],
  ['about:blank with a query', 'about:blank?q'],
  ['about:blank with a fragment', 'about:blank#top'],
  // The engine itself turns an about: address it does not know into this
  // one before the program sees it.
  ['an about: address other than about:blank', 'about:foo', 'about:blank#blocked'],
];
for (const [name, url, logged = url] of blocked) {
  test(`${name} is blocked and the till stays on its page`, async () => {
    const lines = till.app.lines.length;
    await follow(url);
    await till.app.waitForLine(`blocked navigation to ${logged}`, 30000, lines);
    await assertStillOnDevice();
    const since = till.app.lines.slice(lines);
    assert.ok(!since.some((line) => line.includes('page loaded: about:')), since.join('\n'));
  });
}

test('a site redirect to the other origin is blocked and the till stays on its page', async () => {
  const from = site.reports.length;
  await follow('/elsewhere');
  await till.app.waitForLine('blocked navigation to http://127.0.0.1:18124/landed');
  await assertStillOnDevice();
  assert.ok(!site.reports.slice(from).some((r) => r.server === 'foreign' && r.top), JSON.stringify(site.reports));
});

test('a file address is not loaded and the till stays on its page', async () => {
  // The web engine itself refuses file addresses from a web page before the
  // program is asked, so either refusal may be the one in the log.
  const url = 'file:///etc/hostname';
  await follow(url);
  await Promise.race([
    till.app.waitForLine(`blocked navigation to ${url}`),
    till.app.waitForLine(`Not allowed to load local resource: ${url}`),
  ]);
  await assertStillOnDevice();
  assert.ok(!till.app.lines.some((line) => line.includes('page loaded: file:')), till.app.lines.join('\n'));
});

test('nothing but the https link reached the default browser', () => {
  assert.deepEqual(fs.readFileSync(opened, 'utf8').trim().split('\n'), ['https://other.example/menu?x=1']);
});

test('a flood of new windows starts the default browser only a few times a minute, with one warning', async () => {
  const before = fs.readFileSync(opened, 'utf8').trim().split('\n').length;
  await site.runInPage(`
    for (var i = 0; i < 30; i++) window.open('https://flood.example/' + i);
    return true;`);
  const line = 'not opening https://flood.example/';
  await till.app.waitForLine(line);
  // Give the openers that were started time to write down what they got.
  await sleep(1500);
  const now = fs.readFileSync(opened, 'utf8').trim().split('\n');
  // Five in any minute: the link of the first test may still count.
  const flood = now.slice(before);
  assert.ok(flood.length >= 4 && flood.length <= 5, now.join('\n'));
  assert.deepEqual(flood, flood.map((_, i) => `https://flood.example/${i}`));
  assert.equal(till.app.lines.filter((l) => l.includes(line)).length, 1, till.app.lines.join('\n'));
  await assertStillOnDevice();
});
