// Put into every frame: cancels primary-button clicks on http, https, mailto
// and tel links that ask for a new window (target _blank, or Ctrl or Shift
// held) and hands the address to the opener's own command, which no page is
// granted: such a click opens nothing.
(function () {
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
