#include "host/qt/page_scripts.hpp"

#include <QFile>

namespace orv::host {

namespace {

QString read_qwebchannel_js() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Keeps the channel library out of the page's globals: it is evaluated inside
// a function where `module` is undefined, whatever the page defines later.
constexpr const char* kBootstrapHead = R"js((function () {
'use strict';
if (window.__ORV_IPC__) return;
var QWebChannel = (function (module, exports) {
)js";

constexpr const char* kBootstrapTail = R"js(
;return QWebChannel;
})(undefined, undefined);

var token = Math.random().toString(36).slice(2) + Date.now().toString(36);
var next = 1;
var pending = Object.create(null);
var queue = [];
var bridge = null;

function isPlainObject(value) {
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(value) || ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return false;
  return true;
}

function send(call) {
  bridge.call(call.id, call.command, call.args, call.bytes);
}

function onReply(id, ok, text) {
  var entry = pending[id];
  if (!entry) return;
  delete pending[id];
  var value;
  try { value = JSON.parse(text); } catch (e) { value = text; }
  if (ok) entry.resolve(value); else entry.reject(value);
}

function connect(attempt) {
  var transport = window.qt && window.qt.webChannelTransport;
  if (!transport) {
    // The transport appears shortly after the document is created.
    if (attempt < 1000) setTimeout(function () { connect(attempt + 1); }, 10);
    return;
  }
  new QWebChannel(transport, function (channel) {
    bridge = channel.objects.__orvHost;
    if (!bridge) return;
    bridge.reply.connect(onReply);
    var waiting = queue;
    queue = [];
    waiting.forEach(send);
  });
}

function invoke(command, args) {
  return new Promise(function (resolve, reject) {
    var call = { id: token + ':' + (next++), command: String(command), args: '', bytes: false };
    if (args === undefined) {
      call.args = '{}';
    } else if (isPlainObject(args)) {
      try { call.args = JSON.stringify(args); } catch (e) { reject(String(e)); return; }
    } else {
      call.bytes = true;
    }
    pending[call.id] = { resolve: resolve, reject: reject };
    if (bridge) send(call); else queue.push(call);
  });
}

Object.defineProperty(window, '__ORV_IPC__', {
  value: Object.freeze({ invoke: invoke }),
  writable: false, enumerable: false, configurable: false
});
connect(0);
})();
)js";

constexpr const char* kOpenerScript = R"js((function () {
'use strict';
var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
function linkOf(node) {
  while (node && node.nodeType !== 1) node = node.parentNode;
  return node && node.closest ? node.closest('a[href]') : null;
}
function attr(link, name) {
  var value = link[name];
  if (value && typeof value === 'object' && 'baseVal' in value) return value.baseVal;  // SVG links
  return typeof value === 'string' ? value : link.getAttribute(name) || '';
}
window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  var link = linkOf(event.target);
  if (!link) return;
  if (attr(link, 'target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  var href;
  try { href = new URL(link.getAttribute('href'), document.baseURI); } catch (e) { return; }
  if (schemes.indexOf(href.protocol) < 0) return;
  event.preventDefault();
  var ipc = window.__ORV_IPC__;
  if (ipc) ipc.invoke('plugin:opener|open_url', { url: href.href }).catch(function () {});
}, false);
})();
)js";

}  // namespace

QString ipc_bootstrap_script() {
  return QString::fromUtf8(kBootstrapHead) + read_qwebchannel_js() +
         QString::fromUtf8(kBootstrapTail);
}

QString opener_script() { return QString::fromUtf8(kOpenerScript); }

}  // namespace orv::host
