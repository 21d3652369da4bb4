// The till opens on its start page, which finds the site and opens /device;
// the program's page objects exist on the site and nowhere else.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SITE_ORIGIN } from './lib/fake_site.mjs';
import { useTill } from './lib/use_till.mjs';

// The first test watches the start: nothing is awaited before it.
const till = useTill({ waitForDevice: false });
const { site } = till;

test('the start page probes the site and opens /device with the shell and bridge', async () => {
  const device = await site.waitForReport((r) => r.server === 'site' && r.top);
  assert.equal(device.href, `${SITE_ORIGIN}/device`);
  assert.equal(device.shell, true);
  assert.equal(device.bridge, true);
  assert.equal(device.shellOrigin, SITE_ORIGIN);
  assert.ok(site.requests.some((r) => r.path === '/build.json' && r.search.startsWith('?shell-check=')),
    'the start page never probed /build.json');
  await till.app.waitForLine(`page loaded: ${SITE_ORIGIN}/device`);
});

test('a page of another origin inside the till page sees none of the program objects', async () => {
  const framed = await site.waitForReport((r) => r.server === 'foreign');
  assert.equal(framed.top, false);
  assert.equal(framed.shell, false);
  assert.equal(framed.bridge, false);
  assert.equal(framed.ipc, false);
});
