// Page calls as a hostile script on the site can make them: written straight
// to the web channel transport, so the argument text is whatever the script
// likes (too deep, too large, bad escapes, wrong types), to unknown
// commands, and ten thousand at once. Each is refused with a clear text, the
// till keeps answering orv_alive, and its memory comes back near where it was.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { before, test } from 'node:test';

import { RAW_CALLS_SETUP as SETUP } from './lib/raw_calls.mjs';
import { useTill } from './lib/use_till.mjs';

const till = useTill({ control: true });
const { site } = till;

// Runs `body` in the site page with `hostile` (the raw caller) in scope;
// fails at once, saying how, when the till ends meanwhile.
const inPage = (body, timeoutMs = 60000) => Promise.race([
  site.runInPage(`${SETUP}\nvar hostile = await window.__hostile;\n${body}`, timeoutMs),
  till.app.exited.then(({ code, signal }) => {
    throw new Error(`the till ended (status ${code}, signal ${signal})`);
  }),
]);

// Raw calls, one after another; resolves with each one's {ok, value}.
const callAll = (calls) => inPage(`
  var calls = ${JSON.stringify(calls)};
  var out = [];
  for (var i = 0; i < calls.length; i++) {
    var c = calls[i];
    var text = c.build ? new Function('return ' + c.build)() : c.text;
    out.push(await hostile.call(c.command, text, c.bytes));
  }
  return out;`);

async function assertAlive() {
  assert.ok(till.app.running(), 'the till is gone');
  const [alive] = await callAll([{ command: 'orv_alive', text: '{}' }]);
  assert.deepEqual(alive, { ok: true, value: null });
}

const residentKb = (pid) => {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
};

const TARGET = '{"kind":"network","host":"10.77.0.5","port":9100}';
const unreadable = (key, command) =>
  `invalid args \`${key}\` for command \`${command}\`: the argument text could not be read: `;

const OVERSIZED = (command) =>
  `invalid args for command \`${command}\`: the argument text is over the limit of 2097152 bytes`;

let baselineKb;

before(async () => {
  await till.onSite('/device');
  // Warm up the channel and the reader before the baseline is taken.
  for (let i = 0; i < 3; i++) await assertAlive();
  baselineKb = residentKb(till.app.pid);
});

test('argument text that cannot be read is refused with what is wrong with it', async () => {
  const cases = [
    { name: 'deep before the arguments', command: 'orv_print',
      build: `'{"x":' + '['.repeat(100000) + ']'.repeat(100000) + ',"y":1}'`,
      answer: unreadable('target', 'orv_print') + 'nesting deeper than 128 arrays or objects at line 1 column 133' },
    { name: 'deep after the arguments', command: 'orv_status',
      build: `'{"target":${TARGET},"x":' + '[{"a":'.repeat(60000) + '1' + '}]'.repeat(60000) + '}'`,
      prefix: unreadable('target', 'orv_status') + 'nesting deeper than 128 arrays or objects at ' },
    { name: 'deep, never closed', command: 'orv_alive',
      build: `'{"x":' + '['.repeat(200000)`,
      prefix: 'invalid args for command `orv_alive`: the argument text could not be read: nesting deeper' },
    { name: 'deep value in place of the text', command: 'orv_print',
      build: `JSON.parse('['.repeat(1000) + ']'.repeat(1000))`,
      prefix: unreadable('target', 'orv_print') },
    { name: 'over the size limit', command: 'orv_print',
      build: `'{"target":${TARGET},"dataB64":"' + 'A'.repeat(3 << 20) + '"}'`,
      answer: OVERSIZED('orv_print') },
    { name: 'over the size limit only as UTF-8', command: 'orv_print',
      build: `'{"target":${TARGET},"dataB64":"' + '\u20ac'.repeat(1 << 20) + '"}'`,
      answer: OVERSIZED('orv_print') },
    { name: 'lone surrogate escape', command: 'orv_test_print',
      text: `{"target":${TARGET},"width":48,"stamp":"\\ud800"}`,
      prefix: unreadable('target', 'orv_test_print') +
        'syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF' },
    { name: 'bare NaN', command: 'orv_open_drawer', text: `{"target":${TARGET},"pin":NaN}`,
      prefix: unreadable('target', 'orv_open_drawer') + 'syntax error while parsing value - invalid literal' },
    { name: 'bare Infinity', command: 'orv_autostart', text: '{"enabled":Infinity}',
      prefix: unreadable('enabled', 'orv_autostart') + 'syntax error while parsing value - invalid literal' },
    { name: 'number beyond a double', command: 'orv_print', text: '{"target":1e999}',
      answer: unreadable('target', 'orv_print') + "number overflow parsing '1e999' at line 1 column 15" },
    { name: 'repeated key', command: 'orv_save_receipt_printer',
      text: '{"receipt":null,"receipt":null}',
      answer: unreadable('receipt', 'orv_save_receipt_printer') + 'duplicate field `receipt` at line 1 column 25' },
    { name: 'text after the object', command: 'orv_info', text: '{}{}',
      answer: 'invalid args for command `orv_info`: the argument text could not be read: trailing characters at line 1 column 3' },
    { name: 'not an object', command: 'orv_status', text: '[1,2]',
      answer: 'invalid args `target` for command `orv_status`: the arguments must be a JSON object, not an array' },
    { name: 'absurd printer name', command: 'orv_print',
      build: `'{"target":{"kind":"windows","name":"' + 'n'.repeat(50000) + '"},"dataB64":"AAAA"}'`,
      answer: 'invalid args `target` for command `orv_print`: invalid length: string of 50000 bytes, expected at most 4096 bytes for `name`' },
  ];
  const replies = await callAll(cases);
  cases.forEach((c, i) => {
    const reply = replies[i];
    assert.equal(reply.ok, false, `${c.name}: ${JSON.stringify(reply).slice(0, 300)}`);
    assert.equal(typeof reply.value, 'string', c.name);
    assert.ok(!reply.value.includes('bytes payload'), `${c.name}: ${reply.value}`);
    if (c.answer) assert.equal(reply.value, c.answer, c.name);
    else assert.ok(reply.value.startsWith(c.prefix), `${c.name}: ${reply.value.slice(0, 300)}`);
  });
  await assertAlive();
});

test('a call over the size limit is refused by the page with the host\'s own text', async () => {
  // The host's answer on the transport, then the page's invoke function,
  // which refuses without sending: at just over the limit and at 200 MB.
  const replies = await inPage(`
    var outcome = function (promise) {
      return promise.then(function (v) { return { ok: true, value: v }; }, function (e) { return { ok: false, value: e }; });
    };
    var over = 'A'.repeat(3 << 20);
    var huge = 'A'.repeat(200 << 20);
    return [
      await hostile.call('orv_print', JSON.stringify({ target: ${TARGET}, dataB64: over })),
      await outcome(window.__ORV_IPC__.invoke('orv_print', { target: ${TARGET}, dataB64: over })),
      await outcome(window.__ORV_IPC__.invoke('orv_print', { target: ${TARGET}, dataB64: huge })),
      await window.orvBridge.print(${TARGET}, huge),
    ];`);
  const refused = { ok: false, value: OVERSIZED('orv_print') };
  // The print bridge answers print data that long as a print too large.
  assert.deepEqual(replies, [refused, refused, refused,
    { ok: false, error: 'too_large', detail: 'The print is larger than 256 KB' }]);
  await assertAlive();
});

test('every argument of the wrong type is refused by decoding, before anything runs', async () => {
  const wrong = ['"text"', '7', '-1', '4.5', 'true', '[]', '{}', 'null'];
  const valid = { target: TARGET, dataB64: '"AAAA"', pin: '0', width: '48', stamp: '"now"' };
  const commands = {
    orv_print: ['target', 'dataB64'],
    orv_open_drawer: ['target', 'pin'],
    orv_status: ['target'],
    orv_test_print: ['target', 'width', 'stamp'],
    orv_autostart: ['enabled'],
    orv_save_receipt_printer: ['receipt'],
  };
  // Values a key accepts, so only the wrong ones are tried.
  const accepted = {
    enabled: ['true', 'null'], receipt: ['null'], pin: ['7'], width: ['7'],
    dataB64: ['"text"'], stamp: ['"text"'],
  };
  const calls = [];
  for (const [command, keys] of Object.entries(commands)) {
    for (const key of keys) {
      for (const value of wrong) {
        if ((accepted[key] || []).includes(value)) continue;
        const members = keys.map((k) => `"${k}":${k === key ? value : valid[k]}`);
        calls.push({ command, key, value, text: `{${members.join(',')}}` });
      }
    }
  }
  const replies = await callAll(calls);
  calls.forEach((c, i) => {
    const where = `${c.command} ${c.key}=${c.value}: ${JSON.stringify(replies[i])}`;
    assert.equal(replies[i].ok, false, where);
    assert.ok(replies[i].value.startsWith(`invalid args \`${c.key}\` for command \`${c.command}\`: `), where);
  });
  // Nothing was saved by the refused settings calls.
  const [settings] = await callAll([{ command: 'orv_get_settings', text: '{}' }]);
  assert.equal(settings.ok, true);
  assert.equal(settings.value.receipt, null);
  await assertAlive();
});

test('unknown commands and raw bytes get the host\'s and the bridge\'s own texts', async () => {
  const replies = await callAll([
    { command: 'orv_nope', text: '{}' },
    { command: 'ORV_ALIVE', text: '{}' },
    { command: 'plugin:opener|open_url', text: '{"url":"https://x.example/"}' },
    { command: 'orv_print', text: '', bytes: true },
  ]);
  assert.deepEqual(replies, [
    { ok: false, value: 'Command orv_nope not allowed by ACL' },
    { ok: false, value: 'Command ORV_ALIVE not allowed by ACL' },
    { ok: false, value: 'Command plugin:opener|open_url not allowed by ACL' },
    { ok: false, value: 'invalid args `target` for command `orv_print`: command orv_print expected a value for key target but the IPC call used a bytes payload' },
  ]);
  await assertAlive();
});

test('ten thousand calls in flight are each answered, and memory comes back', async (t) => {
  const outcome = await inPage(`
    var calls = [];
    for (var i = 0; i < 10000; i++) {
      var text = i % 2 ? '{"target":{"kind":"usb"}}' : '{"x":' + '['.repeat(200) + '}';
      calls.push(hostile.call(i % 2 ? 'orv_status' : 'orv_print', text));
    }
    var replies = await Promise.all(calls);
    var refused = replies.filter(function (r) { return r.ok === false && typeof r.value === 'string'; });
    var texts = Array.from(new Set(refused.map(function (r) { return r.value; })));
    return { replies: replies.length, refused: refused.length, texts: texts, pending: hostile.pending() };`,
  120000);
  assert.equal(outcome.replies, 10000);
  assert.equal(outcome.refused, 10000);
  assert.equal(outcome.pending, 0);
  assert.deepEqual(outcome.texts.sort(), [
    'invalid args `target` for command `orv_print`: the argument text could not be read: nesting deeper than 128 arrays or objects at line 1 column 133',
    'invalid args `target` for command `orv_status`: unknown variant `usb`, expected `windows` or `network`',
  ]);
  await assertAlive();

  // Resident memory of the program (the host process) against the baseline
  // taken before any hostile call: a generous ratio, not a figure.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const afterKb = residentKb(till.app.pid);
  t.diagnostic(`resident memory: ${baselineKb} kB before the hostile calls, ${afterKb} kB after`);
  assert.ok(afterKb < baselineKb * 1.5,
    `resident memory grew from ${baselineKb} kB to ${afterKb} kB`);
});
