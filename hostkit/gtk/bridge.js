// The page side of hostkit's bridge, injected before the page's own scripts.
// `names` are the global names under which the bridge object is placed.
(function (names) {
  "use strict";
  if (window.__HOSTKIT__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.hostkit;
  if (!channel) return;

  var listeners = new Map(); // event name -> Map(id -> handler)
  var nextId = 1;

  function errorText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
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
    return channel.postMessage(text).then(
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

  // The bytes of a response, copied piece by piece into one array of the
  // announced length as they arrive: no second whole copy at the end, and the
  // page keeps drawing meanwhile. Rejects with a text when the answer fails
  // or does not hold the announced length.
  function bytesOfResponse(response) {
    var announced = response.headers.get("Content-Length");
    var length = announced === null ? NaN : Number(announced);
    if (!response.body || !(length >= 0) || !isFinite(length)) {
      return response.arrayBuffer().then(function (buffer) {
        return new Uint8Array(buffer);
      });
    }
    var out = new Uint8Array(length);
    var filled = 0;
    var reader = response.body.getReader();
    function next() {
      return reader.read().then(function (step) {
        if (step.done) {
          if (filled !== length) throw "the answer was cut short";
          return out;
        }
        if (filled + step.value.length > length) {
          reader.cancel();
          throw "the answer was longer than announced";
        }
        out.set(step.value, filled);
        filled += step.value.length;
        return next();
      });
    }
    return next().catch(function (e) {
      throw errorText(e);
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
        if (type.indexOf("application/octet-stream") === 0) return bytesOfResponse(response);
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

  var host = Object.freeze({ invoke: invoke, invokeBinary: invokeBinary, listen: listen, emit: emit, __dispatch: dispatch });
  var all = ["__HOSTKIT__"].concat(names);
  for (var i = 0; i < all.length; i++) {
    Object.defineProperty(window, all[i], { value: host, enumerable: false, writable: false, configurable: false });
  }
})
