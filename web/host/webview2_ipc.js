// The WebView2 host's channel for the invoke function (joined after
// invoke_calls.js): each call goes to the host as one web message,
//
//   {"id": "<token>:<n>", "command": "<name>", "args": "<JSON text>", "bytes": false}
//
// and the host answers with one web message of its own,
//
//   {"id": "<the same id>", "ok": true or false, "value": <any JSON value>}
//
// which settles the call with that id. The engine runs the host's scripts in
// every frame, but only the main frame may call the host (it refuses
// messages from frames anyway), so a frame gets no invoke function; nor does
// a page the engine shows without its web message channel.

if (window !== window.top) return;
var webview = window.chrome && window.chrome.webview;
if (!webview || typeof webview.postMessage !== 'function' || typeof webview.addEventListener !== 'function') return;

// Taken now: what the page later does to chrome.webview cannot reach the calls.
var postMessage = webview.postMessage.bind(webview);

function send(call) {
  try {
    postMessage({ id: call.id, command: call.command, args: call.args, bytes: call.bytes });
  } catch (e) {
    settle(call.id, false, String(e));
  }
}

webview.addEventListener('message', function (event) {
  var reply = event.data;
  if (reply === null || typeof reply !== 'object') return;
  if (typeof reply.id !== 'string' || typeof reply.ok !== 'boolean') return;
  settle(reply.id, reply.ok, reply.value === undefined ? null : reply.value);
});

publish();
