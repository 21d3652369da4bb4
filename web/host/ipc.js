// The Qt host's channel for the invoke function (joined after
// invoke_calls.js): calls go to the host object over Qt's web channel. The
// host answers a call it could answer at once in the call's own return
// value ("+" resolved or "-" rejected, then the answer's text), and any other
// later with the signal reply(id, ok, text); the text is parsed as JSON, or
// kept as it is when it is not JSON. Calls made before the channel is
// connected wait in a queue and go out in order.
//
// The host puts Qt's qwebchannel.js in place of the marker line below, inside
// a function where `module` is undefined, so the channel library stays out
// of the page's globals whatever the page defines later.

// eslint-disable-next-line no-unused-vars -- they hide the page's own from the library
var QWebChannel = (function (module, exports) {
__ORV_QWEBCHANNEL__
;return QWebChannel;
})(undefined, undefined);

var queue = [];
var bridge = null;

function send(call) {
  if (!bridge) {
    queue.push(call);
    return;
  }
  bridge.call(call.id, call.command, call.args, call.bytes, whenAnswered(call.id));
}

// Takes the call's return value; it holds the id alone, not the arguments.
function whenAnswered(id) {
  return function (answer) {
    // An empty one: the answer comes later as a reply signal.
    if (typeof answer === 'string' && answer.length > 0) onReply(id, answer.charAt(0) === '+', answer.slice(1));
  };
}

function onReply(id, ok, text) {
  var value;
  try { value = JSON.parse(text); } catch (e) { value = text; }
  settle(id, ok, value);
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

publish();
connect(0);
