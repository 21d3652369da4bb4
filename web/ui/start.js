// Start page of Orvane Till: waits until the till site answers, then replaces
// itself with the till page it was asked to return to (only ever on the site).
// It is loaded at the end of the body; the first probe goes out as soon as it
// runs, and the rest starts once the document has been read.
(function () {
  'use strict';

  // The build writes the configured site origin here; the page shell normally
  // supplies the same value through window.__orvShell.
  var SITE_ORIGIN = 'https://till.orvane.example';

  var PROBE_LIMIT_MS = 8000;
  var NOTICE_MS = 1500;

  var shell = window.__orvShell;
  var site = shell && typeof shell.origin === 'string' && shell.origin ? shell.origin : SITE_ORIGIN;

  var params = new URLSearchParams(location.search);
  var why = params.get('why') || '';
  var next = params.get('next') || '';

  var statusEl = null;
  var detailEl = null;
  var retryEl = null;

  var attempt = 0;
  var timer = null;

  function siteOrigin() {
    try {
      return new URL(site).origin;
    } catch (e) {
      return site;
    }
  }

  // The start page only ever opens a page on the till site.
  function nextUrl() {
    try {
      var url = new URL(next || '/device', site);
      if (url.origin === siteOrigin()) return url.href;
    } catch (e) { /* falls back below */ }
    return site + '/device';
  }

  function say(text, more) {
    statusEl.textContent = text;
    if (more) {
      detailEl.textContent = more;
      detailEl.hidden = false;
    } else {
      detailEl.hidden = true;
      detailEl.textContent = '';
    }
  }

  // Any answer at all counts, an error status or an opaque reply included.
  function reachable() {
    var ctrl = new AbortController();
    var limit = setTimeout(function () { ctrl.abort(); }, PROBE_LIMIT_MS);
    var probe;
    try {
      probe = fetch(site + '/build.json?shell-check=' + Date.now(), {
        mode: 'no-cors',
        cache: 'no-store',
        signal: ctrl.signal
      });
    } catch (e) {
      probe = Promise.reject(e);
    }
    return probe.then(function () { return true; }, function () { return false; }).then(function (ok) {
      clearTimeout(limit);
      return ok;
    });
  }

  function clearTimer() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function countDown(wait) {
    var left = wait;
    clearTimer();
    retryEl.hidden = false;
    (function tick() {
      timer = null;
      say("Can't reach Orvane", "Check this PC's internet connection. Trying again in " + left + ' s.');
      if (left === 0) {
        tryOpen();
        return;
      }
      left -= 1;
      timer = setTimeout(tick, 1000);
    })();
  }

  // `probe`: an answer already on its way (the first one), else a new probe.
  function tryOpen(probe) {
    clearTimer();
    retryEl.hidden = true;
    attempt += 1;
    say(attempt === 1 && !why ? 'Starting\u2026' : 'Connecting\u2026');
    (probe || reachable()).then(function (ok) {
      if (ok) {
        clearTimer();
        say('Opening the till\u2026');
        location.replace(nextUrl());
        return;
      }
      // 5, 10, 20, then 30 seconds for every further attempt.
      countDown(Math.min(30, 5 * Math.pow(2, Math.min(attempt - 1, 3))));
    });
  }

  // After a crash or a hang the notice shows first; otherwise the site is
  // probed at once.
  var afterFailure = why === 'crash' || why === 'unresponsive';
  var firstProbe = afterFailure ? null : reachable();

  function begin() {
    statusEl = document.getElementById('status');
    detailEl = document.getElementById('detail');
    retryEl = document.getElementById('retry');
    retryEl.addEventListener('click', function () { tryOpen(); });
    window.addEventListener('online', function () { tryOpen(); });

    if (afterFailure) {
      say('The till stopped responding', 'Opening it again\u2026');
      timer = setTimeout(function () { tryOpen(); }, NOTICE_MS);
    } else {
      tryOpen(firstProbe);
      firstProbe = null;
    }
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', begin);
  } else {
    begin();
  }
})();
