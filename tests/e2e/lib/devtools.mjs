// Real keyboard input for the till page. The program draws off screen, so
// there is no window to type into; the web engine's remote debugging port
// (QTWEBENGINE_REMOTE_DEBUGGING, set by the scenario for the program under
// test) delivers key events through the same input path as a keyboard:
// pages see them as trusted events. It also sees into closed shadow roots,
// so a scenario can read what the till draws there.
import WebSocket from 'ws';

export const DEVTOOLS_PORT = 9333;

// Connects to the page target whose URL starts with `urlPrefix`.
export async function connectPage(urlPrefix, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let target;
  while (!target && Date.now() < deadline) {
    try {
      const list = await (await fetch(`http://127.0.0.1:${DEVTOOLS_PORT}/json/list`)).json();
      target = list.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
    } catch { /* not listening yet */ }
    if (!target) await new Promise((resolve) => setTimeout(resolve, 200));
  }
  if (!target) throw new Error(`no page at ${urlPrefix} on the debugging port within ${timeoutMs} ms`);
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the debugging connection did not open')), timeoutMs);
    socket.onopen = () => { clearTimeout(timer); resolve(); };
    socket.onerror = (e) => { clearTimeout(timer); reject(new Error(`debugging connection: ${e.message || e}`)); };
  });
  return new PageSession(socket);
}

class PageSession {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    socket.onmessage = (event) => {
      const message = JSON.parse(typeof event.data === 'string' ? event.data : event.data.toString());
      const waiter = message.id && this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      if (message.error) waiter.reject(new Error(`${message.error.message} (${message.error.code})`));
      else waiter.resolve(message.result);
    };
    // The program may end in the middle of a call (an exit from the page).
    socket.onclose = () => {
      for (const waiter of this.pending.values()) waiter.reject(new Error('the debugging connection closed'));
      this.pending.clear();
    };
  }

  send(method, params = {}, timeoutMs = 10000) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method} got no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, {
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // One key press (down and up). `modifiers`: any of alt, ctrl, meta, shift.
  async press({ key, code, keyCode, text, modifiers = [] }) {
    const bits = { alt: 1, ctrl: 2, meta: 4, shift: 8 };
    const mask = modifiers.reduce((sum, m) => sum + bits[m], 0);
    const common = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: mask };
    await this.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...common });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  async typeDigit(digit) {
    await this.press({ key: digit, code: `Digit${digit}`, keyCode: 48 + Number(digit), text: digit });
  }

  // `userGesture`: run it as if the user had just clicked or typed (what a
  // page needs for some actions, such as opening a mail address).
  async evaluate(expression, { userGesture = false } = {}) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', { expression, returnByValue: true, userGesture });
    if (exceptionDetails) throw new Error(exceptionDetails.text);
    return result.value;
  }

  // The text of the page, shadow roots (closed ones too) included.
  async text() {
    const { root } = await this.send('DOM.getDocument', { depth: -1, pierce: true });
    const parts = [];
    const walk = (node) => {
      if (node.nodeType === 3) parts.push(node.nodeValue);
      if (node.nodeName === 'STYLE' || node.nodeName === 'SCRIPT') return;
      for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child);
    };
    walk(root);
    return parts.join(' ').replace(/\s+/g, ' ');
  }

  // Clicks with the primary mouse button in the middle of the element that
  // shows `text` (its nearest ancestor with a `data-act` attribute, when it
  // has one), shadow roots included.
  async clickText(text) {
    const { root } = await this.send('DOM.getDocument', { depth: -1, pierce: true });
    let found = null;
    const walk = (node, ancestors) => {
      if (found) return;
      if (node.nodeType === 3 && node.nodeValue.trim() === text) {
        const acting = [...ancestors].reverse().find((a) => (a.attributes || []).includes('data-act'));
        found = acting || ancestors[ancestors.length - 1];
        return;
      }
      for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child, [...ancestors, node]);
    };
    walk(root, []);
    if (!found) throw new Error(`nothing on the page shows "${text}"`);
    await this.clickNode(found.nodeId);
  }

  // Clicks the element whose `data-act` (and `data-arg`, when given) are
  // these, shadow roots included: a menu action as a user would take it.
  async clickAction(act, arg) {
    const { root } = await this.send('DOM.getDocument', { depth: -1, pierce: true });
    let found = null;
    const walk = (node) => {
      if (found) return;
      const attributes = node.attributes || [];
      const value = (name) => { const i = attributes.indexOf(name); return i < 0 ? null : attributes[i + 1]; };
      if (value('data-act') === act && (arg === undefined || value('data-arg') === arg)) {
        found = node;
        return;
      }
      for (const child of [...(node.shadowRoots || []), ...(node.children || [])]) walk(child);
    };
    walk(root);
    if (!found) throw new Error(`nothing on the page acts as ${act} ${arg ?? ''}`);
    await this.clickNode(found.nodeId);
  }

  // A primary button click in the middle of the node's box.
  async clickNode(nodeId) {
    const { model } = await this.send('DOM.getBoxModel', { nodeId });
    const q = model.border;
    const x = (q[0] + q[2] + q[4] + q[6]) / 4;
    const y = (q[1] + q[3] + q[5] + q[7]) / 4;
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
    }
  }

  // Waits until the page's text (shadow roots included) holds `text`.
  async waitForText(text, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    let seen = '';
    while (Date.now() < deadline) {
      seen = await this.text();
      if (seen.includes(text)) return seen;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    throw new Error(`"${text}" did not appear within ${timeoutMs} ms; the page shows: ${seen}`);
  }

  close() { this.socket.close(); }
}
