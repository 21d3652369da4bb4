// The linter (eslint.config.mjs) over the page scripts, the shell script as
// the build joins it, and the tests' own scripts; and the page-script
// target itself: what Chromium 102 cannot run is refused, what it can run
// is not.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ESLint } from 'eslint';
import { ROOT, SHELL_TEXT, buildInvokeScript } from './harness.mjs';

// The joined scripts have no file in the tree; they are linted under these names.
const JOINED_SHELL = path.join(ROOT, 'web', 'shell.js');
const JOINED_INVOKE = ['ipc.js', 'webview2_ipc.js'].map((channel) =>
  ({ channel, file: path.join(ROOT, 'web', channel), text: buildInvokeScript(channel) }));

const eslint = new ESLint({ cwd: ROOT });

async function report(results) {
  const failed = results.filter((r) => r.errorCount || r.warningCount || r.fatalErrorCount);
  if (!failed.length) return '';
  return (await eslint.loadFormatter('stylish')).format(failed);
}

describe('linter', () => {
  test('the page scripts and the test scripts pass', async () => {
    const results = await eslint.lintFiles(['.']);
    const linted = results.map((r) => path.relative(ROOT, r.filePath));
    for (const expected of ['web/shell/bridge.js', 'web/host/ipc.js', 'web/host/webview2_ipc.js',
      'web/host/invoke_calls.js', 'web/host/opener.js',
      'web/ui/start.js', 'tests/web/harness.mjs']) {
      assert.ok(linted.includes(expected), `${expected} was not linted`);
    }
    assert.equal(await report(results), '');
  });

  test('the shell sources and the host scripts are ASCII', () => {
    for (const dir of ['web/shell', 'web/host']) {
      for (const name of fs.readdirSync(path.join(ROOT, dir))) {
        const text = fs.readFileSync(path.join(ROOT, dir, name), 'latin1');
        const at = text.search(/[^\x00-\x7f]/);
        assert.equal(at, -1, `${dir}/${name} has a non-ASCII byte at offset ${at}`);
      }
    }
  });

  test('the joined shell script passes with every name defined and used', async () => {
    const results = await eslint.lintText(SHELL_TEXT, { filePath: JOINED_SHELL });
    assert.equal(await report(results), '');
  });

  test('each host\'s joined invoke script passes with every name defined and used', async () => {
    for (const joined of JOINED_INVOKE) {
      const results = await eslint.lintText(joined.text, { filePath: joined.file });
      assert.equal(await report(results), '', joined.channel);
    }
  });

  // Each snippet as a source file of the shell, as the joined shell and as a host
  // script: a newer form must be refused everywhere a page script lives.
  const PAGE_FILES = ['web/shell/bridge.js', 'web/shell.js', 'web/host/opener.js', 'web/host/webview2_ipc.js',
    'web/webview2_ipc.js', 'web/ui/start.js'];
  const cases = [
    { what: 'the regular expression v flag (Chromium 112)', ok: false,
      code: "(function () { 'use strict'; window.x = /[\\p{L}--[a-z]]/v; })();\n" },
    { what: 'Object.groupBy (Chromium 117)', ok: false,
      code: "(function () { 'use strict'; window.x = Object.groupBy([], String); })();\n" },
    { what: 'Array.prototype.toSorted (Chromium 110)', ok: false,
      code: "(function () { 'use strict'; window.x = [2, 1].toSorted(); })();\n" },
    { what: 'import attributes (Chromium 123)', ok: false,
      code: "import data from './x.json' with { type: 'json' };\nwindow.x = data;\n" },
    { what: 'a module import in a classic script', ok: false,
      code: "import x from './x.js';\nwindow.x = x;\n" },
    { what: 'class fields, private methods and static blocks (ES2022)', ok: true,
      code: "(function () { 'use strict'; class A { #n = 1; static s; static { A.s = 2; } #m() { return this.#n; } " +
        'has(o) { return #n in o && o.#m() > 0; } } window.x = new A(); })();\n' },
    { what: 'logical assignment, ?? and ?. (ES2020-2021)', ok: true,
      code: "(function () { 'use strict'; var a = window.y?.z ?? 1; a ||= 2; a &&= 3; window.x = a; })();\n" },
    { what: 'findLast and at (Chromium 97 and 92)', ok: true,
      code: "(function () { 'use strict'; window.x = [1, 2].findLast(Boolean) + [1].at(-1); })();\n" },
  ];
  for (const c of cases) {
    test(`${c.what} is ${c.ok ? 'accepted' : 'refused'} in page scripts`, async () => {
      for (const file of PAGE_FILES) {
        const [result] = await eslint.lintText(c.code, { filePath: path.join(ROOT, file) });
        const messages = result.messages.map((m) => `${m.ruleId || 'syntax'}: ${m.message}`);
        if (c.ok) assert.deepEqual(messages, [], `${file}: ${c.what}`);
        else assert.ok(result.errorCount > 0, `${file} accepted ${c.what}`);
      }
    });
  }

  // Each shell source names the other files' objects it uses in its
  // /* global */ line: a name it uses without that, or a name of another
  // file's that is no longer on the page, is an error in that file.
  const shellUses = [
    { what: 'a name from another file that the file does not declare', undefinedName: 'Drawing',
      code: "var Pin = (function () { return { redraw: function () { Drawing.render(); } }; })();\n" },
    { what: 'a function of another file called by its bare name', undefinedName: 'render',
      code: '/* global Drawing */\nvar Pin = (function () { return { redraw: function () { render(); } }; })();\n' },
    { what: 'a name the file declares in its global line', undefinedName: null,
      code: '/* global Drawing */\nvar Pin = (function () { return { redraw: function () { Drawing.render(); } }; })();\n' },
  ];
  for (const c of shellUses) {
    test(`${c.what} is ${c.undefinedName ? 'refused' : 'accepted'} in a shell source`, async () => {
      const [result] = await eslint.lintText(c.code, { filePath: path.join(ROOT, 'web/shell/pin.js') });
      const undefinedNames = result.messages.filter((m) => m.ruleId === 'no-undef').map((m) => m.message);
      assert.deepEqual(undefinedNames, c.undefinedName ? [`'${c.undefinedName}' is not defined.`] : []);
      assert.equal(result.errorCount, undefinedNames.length, result.messages.map((m) => m.message).join('; '));
    });
  }
});
