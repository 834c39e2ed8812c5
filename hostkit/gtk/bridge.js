// The page side of hostkit's bridge, injected before the page's own scripts.
// `names` are the global names under which the bridge object is placed.
(function (names) {
  "use strict";
  if (window.__HOSTKIT__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostkit;
  if (!channel) return;

  // The shell sets up its side of the channel when the first message of a page
  // arrives, some 25 ms of its main thread. An empty greeting, sent as the page
  // starts, has that done while the page's own scripts still load, so that the
  // page's first call is not held up by it.
  channel.postMessage("").catch(function () {});

  var listeners = new Map(); // event name -> Map(id -> handler)
  var nextId = 1;

  function errorText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  // The text a message is answered with. An answer given after the message
  // was delivered arrives as a rejection whose message is {"late": <the text>}
  // (the shell's message_replies.h); any other rejection is a failure.
  function settled(reply) {
    return reply.catch(function (e) {
      var message = e && typeof e.message === "string" ? e.message : "";
      if (message.slice(0, 8) !== '{"late":') throw e;
      var late;
      try {
        late = JSON.parse(message).late;
      } catch (ignored) {
        throw e;
      }
      if (typeof late !== "string") throw e;
      return late;
    });
  }

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  // Calls a command or a framework operation. Resolves with its JSON value;
  // rejects with the error text itself (a string, not an Error).
  function invoke(name, args) {
    var message = { cmd: String(name) };
    if (isBytes(args)) {
      var view = args instanceof ArrayBuffer ? new Uint8Array(args)
        : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      message.raw = true;
      message.bytes = Array.from(view);
    } else {
      message.args = args === undefined ? {} : args;
    }
    var text;
    try {
      text = JSON.stringify(message);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return settled(channel.postMessage(text)).then(
      function (answer) {
        var parsed = JSON.parse(answer);
        if (parsed.ok) return parsed.value;
        throw parsed.error;
      },
      function (e) {
        throw errorText(e);
      }
    );
  }

  function bytesOf(value) {
    return value instanceof ArrayBuffer ? new Uint8Array(value)
      : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }

  var bytesChannel = window.webkit.messageHandlers.hostkitBytes;
  var SLICES_ASKED_AHEAD = 4;

  // The bytes that a call announced ({read, size, slice}), asked for slice by
  // slice, a few ahead, each slice's base64 text decoded straight into its
  // place in one array of the announced size. Rejects with the error text of
  // the first slice that fails.
  function readBytes(announced) {
    var size = announced.size, slice = announced.slice;
    var out = new Uint8Array(size);
    var count = size === 0 ? 0 : Math.ceil(size / slice);
    if (count === 0) return Promise.resolve(out);
    return new Promise(function (resolve, reject) {
      var asked = 0, placed = 0, failed = false;
      function fail(e) {
        if (failed) return;
        failed = true;
        reject(errorText(e));
      }
      function place(index, text) {
        if (failed) return;
        var start = index * slice;
        var expected = Math.min(slice, size - start);
        try {
          var result = out.subarray(start, start + expected).setFromBase64(text);
          if (result.written !== expected || result.read !== text.length) throw "a slice of the answer was damaged";
        } catch (e) {
          return fail(e);
        }
        placed += 1;
        if (placed === count) resolve(out);
        else ask();
      }
      function ask() {
        while (!failed && asked < count && asked - placed < SLICES_ASKED_AHEAD) {
          var index = asked++;
          settled(bytesChannel.postMessage(JSON.stringify({ read: announced.read, slice: index }))).then(place.bind(null, index), fail);
        }
      }
      ask();
    });
  }

  var PART = 1 << 20;
  var nextUpload = 1;

  // Sends all but the last part of a large body, one request each; resolves
  // with the upload's name and the last part.
  function sendParts(body) {
    var name = nextUpload++ + "-" + Math.random().toString(36).slice(2);
    function send(index) {
      var start = index * PART;
      if (body.length - start <= PART) return Promise.resolve({ name: name, rest: body.subarray(start) });
      var url = "/__hostkit__/part?upload=" + encodeURIComponent(name) + "&index=" + index;
      return fetch(url, { method: "POST", cache: "no-store", body: body.subarray(start, start + PART) }).then(function (response) {
        if (response.ok) return send(index + 1);
        return response.text().then(function (text) {
          throw text;
        });
      });
    }
    return send(0);
  }

  // Calls a command over the private scheme, for bytes: one Uint8Array or
  // ArrayBuffer among the arguments travels as the request's body, and bytes
  // that the command answers arrive as a Uint8Array. Resolves with the value;
  // rejects with the error text itself, like invoke.
  function invokeBinary(name, args) {
    var message = { cmd: String(name), args: {} };
    var body = null;
    if (args && typeof args === "object" && !isBytes(args)) {
      Object.keys(args).forEach(function (key) {
        if (body === null && isBytes(args[key])) {
          body = bytesOf(args[key]);
          message.body = key;
        } else {
          message.args[key] = args[key];
        }
      });
    } else if (args !== undefined) {
      message.args = args;
    }
    var text;
    try {
      text = JSON.stringify(message);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    // A large body goes ahead in parts; the call carries the last one.
    var sent = body === null || body.length <= PART ? Promise.resolve(body) : sendParts(body).then(function (upload) {
      message.upload = upload.name;
      text = JSON.stringify(message);
      return upload.rest;
    });
    return sent.then(function (rest) {
      var init = { method: "POST", cache: "no-store" };
      if (rest !== null) init.body = rest;
      return fetch("/__hostkit__/invoke?" + encodeURIComponent(text), init);
    }).then(
      function (response) {
        var type = response.headers.get("Content-Type") || "";
        if (!response.ok) {
          return response.text().then(function (text) {
            throw text;
          });
        }
        if (type.indexOf("application/x-hostkit-read+json") === 0) return response.json().then(readBytes);
        return response.text().then(JSON.parse);
      },
      function (e) {
        throw errorText(e);
      }
    );
  }

  function dispatch(event, payload) {
    var handlers = listeners.get(event);
    if (!handlers) return;
    Array.from(handlers.entries()).forEach(function (entry) {
      try {
        entry[1]({ event: event, id: entry[0], payload: payload });
      } catch (e) {
        console.error(e);
      }
    });
  }

  // Registers a handler for an event and resolves with the function that
  // releases it.
  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("listen needs a handler function");
    var name = String(event);
    var id = nextId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    var released = false;
    function release() {
      if (released) return;
      released = true;
      var handlers = listeners.get(name);
      if (handlers) {
        handlers.delete(id);
        if (handlers.size === 0) listeners.delete(name);
      }
      invoke("plugin:event|unlisten", { event: name, id: id }).catch(function () {});
    }
    return invoke("plugin:event|listen", { event: name, id: id }).then(
      function () {
        return release;
      },
      function (e) {
        var handlers = listeners.get(name);
        if (handlers) handlers.delete(id);
        throw e;
      }
    );
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: String(event), payload: payload === undefined ? null : payload });
  }

  var TEXT_INPUT_TYPES = ["text", "search", "url", "tel", "email", "password", "number"];

  // Whether an element edits text: a text area, a text-like input or editable content.
  function editsText(element) {
    if (!element) return false;
    if (element.isContentEditable || element.tagName === "TEXTAREA") return true;
    return element.tagName === "INPUT" && TEXT_INPUT_TYPES.indexOf(element.type) >= 0;
  }

  // A text field keeps its editing keys (undo, cut, Backspace and the others)
  // away from the window's menu, so the shell needs to know whether one has the
  // focus when a key comes back from the page unused. Told here as each key
  // arrives, before the page's own listeners, and only when it changes: the
  // message reaches the shell ahead of the key's way back.
  var keysChannel = window.webkit.messageHandlers.hostkitKeys;
  var inTextField = false;
  window.addEventListener("keydown", function () {
    var now = editsText(document.activeElement);
    if (now === inTextField || !keysChannel) return;
    inTextField = now;
    var sent = keysChannel.postMessage(now);
    if (sent && typeof sent.catch === "function") sent.catch(function () {});
  }, true);

  var SELECT_ALL = "hostkit://select-all";

  // The window's Select All. In a text field, or in a page that does not listen
  // for it, the web view selects text as it always does; otherwise the page's
  // listeners decide what "all" is.
  function selectAll() {
    if (editsText(document.activeElement) || !listeners.has(SELECT_ALL)) document.execCommand("selectAll");
    else dispatch(SELECT_ALL, null);
  }

  var host = Object.freeze({ invoke: invoke, invokeBinary: invokeBinary, listen: listen, emit: emit, __dispatch: dispatch,
                             __selectAll: selectAll });
  var all = ["__HOSTKIT__"].concat(names);
  for (var i = 0; i < all.length; i++) {
    Object.defineProperty(window, all[i], { value: host, enumerable: false, writable: false, configurable: false });
  }
})
