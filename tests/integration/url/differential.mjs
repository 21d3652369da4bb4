// Feeds a few thousand deterministic, generated URL inputs to url_probe and to
// Node's built-in URL and compares href, origin and every component. Uses
// only Node built-ins. Usage: node differential.mjs <path to url_probe>
import { spawnSync } from 'node:child_process';

const probePath = process.argv[2];
if (!probePath) {
  console.error('usage: node differential.mjs <url_probe>');
  process.exit(2);
}

// mulberry32: small seeded generator, so every run checks the same inputs.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(0x0f1c2d3e);
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;

// Labels that the Bidi rule of UTS #46 (CheckBidi) rejects: a left-to-right
// letter together with a right-to-left letter or an Arabic digit in one
// label, or, in a domain with a right-to-left label, a label that starts
// with a digit.
const mixedDirectionLabels = ['xy\u0638', 'till\u00C9\u05E1', '\u77BB\u05DF', 'a\u0661',
  '\u05D0b', '1a.\u05D0'];
const mixedDirectionHosts = mixedDirectionLabels.map((label) => `${label}.example`);

const schemes = ['http', 'https', 'ws', 'wss', 'ftp', 'file', 'HTTP', 'hTTps', 'blob', 'data',
  'about', 'mailto', 'tel', 'foo', 'non-special', 'a+b-c.d', 'javascript', 'orvtill'];
const hosts = [
  'example.com', 'EXAMPLE.Com', 'till.orvane.example', 'localhost', 'a.b.c.d.e', 'x_y.example',
  'example.com.', '.example', 'a..b',
  // international domains
  'bücher.example', 'BÜCHER.example', 'faß.de', 'ς.example', '日本.jp', 'ｆｕｌｌ．example',
  'xn--bcher-kva.example', 'Ⅸ.example', 'ü.xn--bcher-kva.example', 'مثال.example',
  'עברית.example', 'a\u200db.example', 'a\u200cb.example', 'ab\u00ad.example', 'x\u0301.example',
  'ё.рф', 'παράδειγμα.δοκιμή', 'straße.example', 'ǅ.example', 'ﬁ.example', 'ⓐ.example',
  '\u0661\u0662.example', 'a\u3002b',
  // mixed directions: valid, and not valid under the Bidi rule
  '\u05E9\u05DC\u05D5\u05DD.example', '\u0645\u062B\u0627\u0644\u0661.example',
  ...mixedDirectionHosts, 'a\uff0eb', 'example\u3002com',
  // percent escapes in hosts
  '%62%C3%BCcher.example', 'ex%41mple.com', '%zz.example', '%25.example', 'a%2Eb',
  '%E2%80%8D.example', '%C3%9F.de',
  // IPv4 in its numeric forms
  '192.0.2.1', '0x7f.1', '0177.0.0.1', '2130706433', '127.1', '1.2.3.4.', '256.0.0.1',
  '1.2.3.4.5', '0x100000000', '4294967295', '4294967296', '08.1.1.1', '0x.0x.0', '1.0x', '0X7F.0.0.01',
  '1.2.3.09', 'a.1', '1.a', '0..1', '1.2.3.4..',
  // IPv6
  '[::1]', '[1:2:3:4:5:6:7:8]', '[::ffff:192.0.2.1]', '[1::]', '[0:0:1:0:0:0:1:0]',
  '[::1:2:3:4:5:6:7]', '[1:2::3:4]', '[::1.2.3]', '[zz::]', '[1:2:3:4:5:6:7:8:9]', '[::]',
  '[0:0:0:0:0:0:0:0]', '[FEDC:BA98::7654:3210]', '[1::2::3]', '[::1', '::1]', '[1:0:0:2:0:0:0:3]',
  '[::127.0.0.1]', '[::1.2.3.256]', '[1:2:3:4:5:6:1.2.3.4]', '[1:2:3:4:5:6:7:1.2.3.4]',
  // odd and forbidden characters
  '', ' ', 'a b', 'a<b', 'a^b', 'a|b', 'a%b', 'a\u007fb', 'a*b', 'a{b}', 'a~b', 'a"b', "a'b",
];
const userinfos = ['', '', '', 'user@', 'user:pass@', 'u s:p@ss@', ':@', '@', 'üser:päss@',
  'a:b:c@', '%41:%42@'];
const ports = ['', '', '', ':80', ':443', ':21', ':8080', ':0', ':65535', ':65536', ':abc', ':',
  ':0080', ':99999999999'];
const paths = ['', '/', '/a/b/c', '/a/../b', '/./a', '/%2e%2E/x', '/a b', '/ä', '/a\\b\\..\\c',
  '/C|/x', '/c:/x/../..', '/..', '//double//slash', '/%zz', '/{}^`|', '/a/./b/../../c', '/.%2e/',
  '/%2E', '/ /', '/\u00e9\u0301', '/日本', '/a;b=c', '/@', '/:', '/\uFEFF'];
const queries = ['', '', '?', '?a=b c', "?'\"<>", '?ü', '?%41', '?a?b', '?#', '?{}`^|'];
const fragments = ['', '', '#', '#f g', '#<>`', '#ö', '#a#b', '#\u0000', '#%zz'];
const relatives = ['', '//other.example/x', '/abs', 'rel', '../up', './here', '?q', '#frag',
  '\\\\host\\share', '//', '///', 'C:/x', 'C|', '/C:', '..', '.', 'a:b', 'http:rel', 'https:/x',
  'file:rel', 'foo:rel', '  //padded  ', '\t/t\na\rb', 'http:\\\\x.example\\y', '%2e%2e/x', ':',
  'ws:x', '//[::1]:8080/', '//user@host', '//@host'];
const bases = [null, null, null, 'http://example.org/foo/bar?q#f', 'https://till.orvane.example/a/b',
  'file:///C:/dir/file', 'file://host/share/x', 'file:///', 'foo://host/a/b', 'sc:/p/q',
  'data:text/plain,x', 'about:blank', 'blob:https://example.com/uuid', 'orvtill://localhost/',
  'http://[::1]:8080/x/y/'];
const noise = ['\t', '\n', ' ', '%', '\\', '/', '.', '#', '?', '@', ':', '[', ']', 'é', '\u0000',
  '\u001f', '\u00a0', '\u200b', '\ufffd', '\u{1F600}'];

// Hosts drawn from Unicode blocks assigned long before Unicode 15, so that
// both Unicode versions in play (the system ICU's and Node's) know them.
// Right-to-left scripts are left out here: mixed-direction labels are
// checked through the fixed hosts above (see the known differences).
const blocks = [[0x00c0, 0x024f], [0x0370, 0x03ff], [0x0400, 0x04ff], [0x0900, 0x097f], [0x0e01, 0x0e5b], [0x3041, 0x3096], [0x4e00, 0x9fa5],
  [0xac00, 0xd7a3], [0xff01, 0xff5e], [0x0300, 0x036f], [0x2000, 0x206f], [0x2100, 0x214f],
  [0x2460, 0x24ff], [0x1d400, 0x1d7ff], [0x1f600, 0x1f64f], [0x00a0, 0x00bf], [0x3000, 0x303f]];
function unicodeHost() {
  const labels = [];
  const count = 1 + Math.floor(random() * 2);
  for (let l = 0; l < count; l += 1) {
    let label = chance(0.5) ? pick(['a', 'xy', 'till', '']) : '';
    const length = 1 + Math.floor(random() * 3);
    for (let i = 0; i < length; i += 1) {
      const [from, to] = pick(blocks);
      const code = from + Math.floor(random() * (to - from + 1));
      // U+2135..U+2138 map to Hebrew letters: right-to-left in disguise.
      label += String.fromCodePoint(code >= 0x2135 && code <= 0x2138 ? 0x2134 : code);
    }
    labels.push(label);
  }
  return `${labels.join('.')}.${pick(['example', 'com', 'jp'])}`;
}

function absoluteInput() {
  const scheme = pick(schemes);
  const lowered = scheme.toLowerCase();
  if (['data', 'about', 'mailto', 'tel', 'javascript'].includes(lowered) && chance(0.7)) {
    const bodies = ['blank', 'text/plain,hi there', 'a@b.example', '+1-555 0100 ', 'alert(1)',
      ' x ', 'x #y', 'x ?y', 'srcdoc', '//x/y', '/p'];
    return `${scheme}:${pick(bodies)}${pick(queries)}${pick(fragments)}`;
  }
  if (lowered === 'blob' && chance(0.7)) {
    return `blob:${pick(['http', 'https', 'ws', 'file', 'about'])}://${pick(hosts)}${pick(ports)}/${
      pick(['uuid', '', 'a/b'])}`;
  }
  const slashes = pick(['//', '//', '//', '/', '', '\\\\', '///']);
  return `${scheme}:${slashes}${pick(userinfos)}${pick(hosts)}${pick(ports)}${pick(paths)}${
    pick(queries)}${pick(fragments)}`;
}

function relativeInput() {
  if (chance(0.5)) return pick(relatives);
  return `${pick(['', '/', '//', '../', './'])}${pick(paths).replace(/^\//, '')}${pick(queries)}${
    pick(fragments)}`;
}

function addNoise(text) {
  const chars = [...text];
  const count = Math.floor(random() * 3);
  for (let i = 0; i < count; i += 1) {
    chars.splice(Math.floor(random() * (chars.length + 1)), 0, pick(noise));
  }
  return chars.join('');
}

const cases = [];
const seen = new Set();
while (cases.length < 5000) {
  const base = pick(bases);
  let input;
  if (cases.length >= 4000) {
    input = `${pick(['http', 'https', 'wss', 'foo'])}://${unicodeHost()}${pick(paths)}`;
  } else {
    input = base === null || chance(0.5) ? absoluteInput() : relativeInput();
  }
  if (chance(0.25)) input = addNoise(input);
  input = input.toWellFormed ? input.toWellFormed() : input;
  const key = JSON.stringify([input, base]);
  if (seen.has(key)) continue;
  seen.add(key);
  cases.push({ input, base });
}

const components = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname',
  'port', 'pathname', 'search', 'hash'];

function viaNode({ input, base }) {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    const out = {};
    for (const name of components) out[name] = url[name];
    return out;
  } catch {
    return { failure: true };
  }
}

// Where Node 20's parser and the URL Standard as this parser follows it (the
// current standard, which the public URL test data checks) part ways. Each
// entry rewrites Node's answer into what the standard gives for that one
// difference; our answer is never rewritten, so a fault of ours in the same
// area still shows. An input is excused only when the rewritten answer then
// equals ours. Nothing else is excused.
const opaqueBase = (base) => base !== null && /^[a-z][a-z0-9+.-]*:(?!\/)/i.test(base)
  && !/^(https?|wss?|ftp|file):/i.test(base);
const hasScheme = (input) => /^[\u0000-\u0020]*[a-z][a-z0-9+.\-\t\n\r]*:/i.test(input);
const special = (r) => /^(https?|wss?|ftp|file):$/.test(r.protocol);
// What the standard gives when the domain in an input is rejected: a failure
// for a special URL, an opaque origin for a blob: URL wrapping one; opaque
// hosts of other URLs are not domains and stay.
const domainRejected = (r) => {
  if ('failure' in r || special(r)) return { failure: true };
  if (r.protocol === 'blob:') return { ...r, origin: 'null' };
  return r;
};
// Characters that newer UTS #46 tables (Unicode 15.1 and 16.0) ignore or map,
// with what they become.
const newerMappings = [[/[\u180E\u206A-\u206F]/gu, ''], [/\u04C0/gu, '\u04CF'],
  [/\u10C7/gu, '\u2D27'], [/\u10CD/gu, '\u2D2D'], [/\u2183/gu, '\u2184'], [/\u1E9E/gu, '\u00DF'],
  [/\u{2F868}/gu, '\u36FC']];
const knownDifferences = [
  {
    reason: 'a space right before the query or fragment of an opaque path: the current standard '
      + 'writes it as %20, Node 20 keeps the space',
    rewrite: (c, r) => {
      if (!('pathname' in r) || special(r) || r.host !== '' || !r.pathname.endsWith(' ')) return r;
      const pathname = `${r.pathname.slice(0, -1)}%20`;
      const rest = r.href.slice(r.protocol.length + r.pathname.length);
      return { ...r, pathname, href: r.protocol + pathname + rest };
    },
  },
  {
    reason: '"^" in a path: the current standard percent-encodes it, Node 20 does not',
    rewrite: (c, r) => {
      if (!('pathname' in r) || !r.pathname.includes('^')) return r;
      const at = r.href.indexOf(r.pathname, r.protocol.length);
      const pathname = r.pathname.replaceAll('^', '%5E');
      return { ...r, pathname,
        href: r.href.slice(0, at) + pathname + r.href.slice(at + r.pathname.length) };
    },
  },
  {
    reason: 'a relative reference with a query against a base with an opaque path (data:, '
      + 'about:blank, blob:https://...): the standard fails it unless it is only a fragment, '
      + 'Node 20 joins it',
    rewrite: (c, r) => (opaqueBase(c.base) && !hasScheme(c.input)
      && !c.input.replace(/^[\u0000-\u0020]+/, '').startsWith('#') ? { failure: true } : r),
  },
  {
    reason: 'a non-special URL whose ".." segments climb to the root: the standard keeps one '
      + 'empty segment (path "/"), Node 20 leaves no path at all',
    rewrite: (c, r) => {
      if (!('pathname' in r) || special(r) || r.pathname !== '' || !c.input.includes('..')) return r;
      const authorityEnd = r.protocol.length + (r.host !== '' || r.href.startsWith(`${r.protocol}//`)
        ? 2 : 0);
      const tail = r.href.slice(authorityEnd).search(/[?#]/);
      const at = tail < 0 ? r.href.length : authorityEnd + tail;
      return { ...r, pathname: '/', href: `${r.href.slice(0, at)}/${r.href.slice(at)}` };
    },
  },
  {
    reason: 'a label of Arabic-Indic digits alone (such as "\u0661\u0662"): UTS #46 with '
      + 'CheckBidi rejects it because a label with an Arabic number must start with a letter; '
      + 'Node 20 accepts it',
    rewrite: (c, r) => (/(^|[./@\\:])[\u0660-\u0669\u06F0-\u06F9]+\./.test(c.input)
      ? domainRejected(r) : r),
  },
  {
    reason: 'a label that mixes left-to-right letters with right-to-left letters or Arabic '
      + 'digits, or a digit-first label in a domain with right-to-left labels: UTS #46 with '
      + 'CheckBidi (the Bidi rule of RFC 5893) rejects the host, Node 20 accepts it',
    rewrite: (c, r) => (mixedDirectionLabels.some((l) => c.input.includes(l)) ? domainRejected(r) : r),
  },
  {
    reason: 'characters that newer UTS #46 mapping tables ignore or map (U+180E, U+206A..U+206F, '
      + 'U+04C0, U+10C7, U+10CD, U+2183, U+1E9E, U+2F868): Node 20 rejects them in hosts; the '
      + 'expected answer is Node\'s for the input with them mapped',
    rewrite: (c, r) => {
      if (!('failure' in r) || !newerMappings.some(([from]) => c.input.search(from) >= 0)) return r;
      let input = c.input;
      for (const [from, to] of newerMappings) input = input.replace(from, to);
      return viaNode({ input, base: c.base });
    },
  },
  {
    reason: 'ASCII hosts with "xn--" labels: the current standard keeps an all-ASCII host as it '
      + 'is (lower-cased), while Node 20 decodes and checks the Punycode of such labels',
    rewrite: (c, r, ours) => ('failure' in r && /xn--/i.test(c.input + (c.base ?? ''))
      && typeof ours.hostname === 'string' && /^[\x21-\x7e]*xn--[\x21-\x7e]*$/.test(ours.hostname)
      ? ours : r),
  },
];

const probe = spawnSync(probePath, [], {
  input: cases.map((c) => JSON.stringify(c)).join('\n') + '\n',
  encoding: 'utf8',
  timeout: 120000,
  maxBuffer: 64 * 1024 * 1024,
});
if (probe.error || probe.status !== 0) {
  console.error('url_probe failed:', probe.error ?? probe.stderr);
  process.exit(1);
}
const answers = probe.stdout.split('\n').filter((line) => line.length > 0).map((line) => JSON.parse(line));
if (answers.length !== cases.length) {
  console.error(`url_probe answered ${answers.length} lines for ${cases.length} inputs`);
  process.exit(1);
}

const mismatches = [];
const excused = new Map();
cases.forEach((c, i) => {
  const node = viaNode(c);
  const ours = answers[i];
  if (JSON.stringify(node) === JSON.stringify(ours)) return;
  let expected = node;
  const applied = [];
  for (const k of knownDifferences) {
    const next = k.rewrite(c, expected, ours);
    if (JSON.stringify(next) !== JSON.stringify(expected)) applied.push(k.reason);
    expected = next;
  }
  if (applied.length > 0 && JSON.stringify(expected) === JSON.stringify(ours)) {
    for (const reason of applied) excused.set(reason, (excused.get(reason) ?? 0) + 1);
    return;
  }
  mismatches.push({ input: c.input, base: c.base, node, ours });
});

for (const [reason, count] of excused) console.log(`excused (${count}): ${reason}`);
if (mismatches.length > 0) {
  for (const m of mismatches.slice(0, 40)) {
    console.log(JSON.stringify({ input: m.input, base: m.base }));
    console.log('  node:', JSON.stringify(m.node));
    console.log('  ours:', JSON.stringify(m.ours));
  }
  console.log(`${mismatches.length} of ${cases.length} inputs differ from Node's URL`);
  process.exit(1);
}
console.log(`all ${cases.length} inputs agree with Node's URL`);
