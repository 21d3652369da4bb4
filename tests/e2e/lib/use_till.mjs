// The set-up every scenario shares: a fake site, the real program started
// against it with folders of its own, and both stopped when the file's tests
// are done. Registers the file's before and after hooks; hooks the file adds
// after calling it run after these.
import { after, before } from 'node:test';

import { FakeSite, SITE_ORIGIN } from './fake_site.mjs';
import { TillApp, makeHome } from './till_app.mjs';

// Options:
// - control: site pages take scripts from the scenario (FakeSite.runInPage);
// - home: the program's home folder (a fresh one when absent);
// - env: added to the program's environment;
// - prepare(till): runs before the site starts (extra pages, routes, helpers);
// - waitForDevice: wait until the start page has opened /device (default).
export function useTill({ control = false, home = makeHome(), env = {}, prepare, waitForDevice = true } = {}) {
  const site = new FakeSite({ control });
  const till = {
    site,
    home,
    app: null,
    // Resolves with the report of the top-level site page at `href` (a path
    // and query) that arrived after report number `from`.
    onSite: (href, from = 0, timeoutMs = 30000) => site.waitForReport(
      (r) => r.server === 'site' && r.top && r.href === `${SITE_ORIGIN}${href}`, timeoutMs, from),
    // Makes the current site page leave for `href` after the script answered.
    go: (href) => site.runInPage(
      `setTimeout(function () { location.href = ${JSON.stringify(href)}; }, 100); return true;`),
  };

  before(async () => {
    if (prepare) await prepare(till);
    await site.start();
    till.app = new TillApp(home).start(env);
    if (waitForDevice) await till.onSite('/device');
  });

  after(async () => {
    await till.app?.stop();
    await site.stop();
  });

  return till;
}
