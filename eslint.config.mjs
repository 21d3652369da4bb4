// The linter for the page scripts and the tests' own scripts (run by the web
// test label, or by `npx eslint`).
//
// Page scripts run in the oldest web view the program ships with: Qt 6.4's
// WebEngine, which is Chromium 102. Every ES2022 syntax form runs there
// (class fields and private methods, static blocks, `#x in o`, the regular
// expression d flag); the first newer one, the regular expression v flag,
// needs Chromium 112. Methods are not syntax, so the ones a script could
// reach for that came after Chromium 102 are refused by name.
import js from '@eslint/js';
import globals from 'globals';

const PAGE_ECMA_VERSION = 2022;

const NEWER_THAN_CHROMIUM_102 = 'is newer than Chromium 102, which runs these scripts';

const newerMethods = ['toSorted', 'toReversed', 'toSpliced', 'isWellFormed', 'toWellFormed',
  'findLastAsync', 'symmetricDifference', 'isSubsetOf', 'isSupersetOf', 'isDisjointFrom']
  .map((property) => ({ property, message: `${property}() ${NEWER_THAN_CHROMIUM_102}` }));
const newerStatics = [['Object', 'groupBy'], ['Map', 'groupBy'], ['Promise', 'withResolvers'],
  ['Array', 'fromAsync'], ['Promise', 'try'], ['RegExp', 'escape'], ['Error', 'isError']]
  .map(([object, property]) => ({ object, property, message: `${object}.${property}() ${NEWER_THAN_CHROMIUM_102}` }));

const pageScript = {
  languageOptions: {
    ecmaVersion: PAGE_ECMA_VERSION,
    sourceType: 'script',
    globals: { ...globals.browser },
  },
  rules: {
    'no-restricted-properties': ['error', ...newerMethods, ...newerStatics],
    // Every page script runs in strict mode, inside its own function.
    strict: ['error', 'function'],
  },
};

export default [
  { ignores: ['build*/**', 'node_modules/**', 'tests/web/artifacts/**'] },
  js.configs.recommended,
  {
    rules: {
      // `catch (e) {}` without using e is the house style for "ignore it".
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
    },
  },
  {
    files: ['web/**/*.js'],
    ...pageScript,
  },
  // The shell's source files are pieces of one function body, joined when
  // building: the first may return from it, and each file sets up one
  // namespace object the others use. Each file names the other files'
  // objects it uses in a /* global */ line, so an undeclared name is an
  // error here. The joined script (linted by tests/web/lint.test.mjs under
  // the name web/shell.js) is checked for unused names; there the files'
  // /* global */ lines stand for names the joined script declares itself.
  {
    files: ['web/shell/*.js'],
    languageOptions: {
      parserOptions: { ecmaFeatures: { globalReturn: true } },
    },
    rules: {
      // A file's namespace object is used by the other files.
      'no-unused-vars': 'off',
      // 'use strict' comes from the outer function the files are joined in.
      strict: 'off',
    },
  },
  {
    files: ['web/shell/bridge.js', 'web/shell.js'],
    languageOptions: {
      // The program writes its configuration in place of this name.
      globals: { __ORV_CONFIG__: 'readonly' },
    },
  },
  {
    files: ['web/shell/menu.js'],
    languageOptions: {
      // The build puts menu.css in place of this name.
      globals: { __ORV_MENU_CSS__: 'readonly' },
    },
  },
  {
    files: ['web/shell.js'],
    rules: {
      // Joined, the files' /* global */ lines stand for names the script
      // itself declares, and name the same objects again and again: unused
      // names are looked for among the script's own, and redeclared names
      // in each file on its own.
      'no-unused-vars': ['error', { vars: 'local', caughtErrors: 'none' }],
      'no-redeclare': 'off',
    },
  },
  // The invoke script's pieces are joined the same way, per host
  // (cmake/invoke_script.cmake); the joined scripts are linted under the
  // names web/ipc.js and web/webview2_ipc.js.
  {
    files: ['web/host/invoke_calls.js', 'web/host/ipc.js', 'web/host/webview2_ipc.js'],
    languageOptions: {
      parserOptions: { ecmaFeatures: { globalReturn: true } },
    },
    // A directive a piece needs once joined is not reported as unused here.
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    rules: {
      'no-undef': 'off',
      'no-unused-vars': 'off',
      strict: 'off',
    },
  },
  {
    files: ['web/ipc.js'],
    languageOptions: {
      // Qt's qwebchannel.js takes the place of this name.
      globals: { __ORV_QWEBCHANNEL__: 'readonly' },
    },
  },
  // Node scripts: the tests, their harness and the benchmarks. The functions
  // they hand to the browser (page.evaluate) use the page's globals.
  {
    files: ['**/*.mjs'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      // Tests feed control characters to parsers on purpose.
      'no-control-regex': 'off',
    },
  },
];
