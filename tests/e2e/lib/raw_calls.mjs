// Page calls written straight to the web channel transport, past the page's
// invoke function, so the argument text is whatever a script likes.
// Installs window.__hostile in the site page: raw calls on the transport,
// with the replies taken off the transport before the page's own channel
// sees them. The channel's method number for the host object's "call" comes
// from a second init message.
export const RAW_CALLS_SETUP = `
if (!window.__hostile) {
  var transport = window.qt.webChannelTransport;
  var waiting = new Map();
  var next = 1;
  var previous = transport.onmessage;
  transport.onmessage = function (message) {
    var data;
    try { data = JSON.parse(message.data); } catch (e) { return previous.call(this, message); }
    var mine = function (id) { return typeof id === 'string' && id.indexOf('hostile:') === 0; };
    var answer = function (id, ok, text) {
      var caller = waiting.get(id);
      if (!caller) return;
      waiting.delete(id);
      var value;
      try { value = JSON.parse(text); } catch (e) { value = text; }
      caller({ ok: ok, value: value });
    };
    // A call's own response: its answer ("+" or "-" and the text) when the
    // host gave it at once, else empty and the answer comes as a signal.
    var sent = mine(data.id) && /^(.*):sent$/.exec(data.id);
    if (data.type === 10 && sent) {
      if (typeof data.data === 'string' && data.data) answer(sent[1], data.data[0] === '+', data.data.slice(1));
      return;
    }
    if (data.type === 10 && mine(data.id)) {
      var found = waiting.get(data.id);
      if (found) { waiting.delete(data.id); found(data.data); }
      return;
    }
    if (data.type === 1 && Array.isArray(data.args) && mine(data.args[0])) {
      answer(data.args[0], data.args[1], data.args[2]);
      return;
    }
    return previous.call(this, message);
  };
  var request = function (message) {
    var id = 'hostile:' + (next++);
    return new Promise(function (resolve) {
      waiting.set(id, resolve);
      message.id = id;
      transport.send(JSON.stringify(message));
    });
  };
  window.__hostile = request({ type: 3 }).then(function (objects) {
    var method = objects.__orvHost.methods.find(function (m) { return m[0] === 'call'; })[1];
    return {
      call: function (command, argsText, bytes) {
        var id = 'hostile:' + (next++);
        return new Promise(function (resolve) {
          waiting.set(id, resolve);
          // The channel answers only messages that carry an id of their own.
          transport.send(JSON.stringify({ type: 6, object: '__orvHost', method: method,
            args: [id, command, argsText, !!bytes], id: id + ':sent' }));
        });
      },
      pending: function () { return waiting.size; }
    };
  });
}`;
