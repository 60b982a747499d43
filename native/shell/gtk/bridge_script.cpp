#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace shell::gtk {
namespace {

// The events between the two worlds. Both carry primitive values from the page's world to the
// relay, so no page code runs while the relay reads them.
constexpr std::string_view kRequestEvent = "__shell_bridge_request";
constexpr std::string_view kReplyEvent = "__shell_bridge_reply";

// The relay's world has built-ins of its own, which page script can neither patch nor see, and
// the relay is strict code, so no caller chain leads into it. It names its document with a
// random id: it says the id once when the document starts (and again when the engine brings
// the document back from its history cache), and with every call, so the native side can
// refuse calls from any document but the one the web view committed last. Each post says
// where the document is as it posts: the engine tells of a move back or forward within the
// document only after the page's own popstate handlers have run, and calls made from them.
//
// A request's detail is "<call>:<message>"; the relay posts "<document id><address length>:
// <address><message>" and answers with a reply event whose detail is [call, ok, value].
constexpr std::string_view kRelayBody = R"js(
  'use strict';
  if (navigator.userAgent.endsWith(openedWindowMark)) return;
  const handler = window.webkit.messageHandlers[handlerName];
  const doc = document;
  const random = new Uint8Array(16);
  crypto.getRandomValues(random);
  let id = '';
  for (const byte of random) id += (byte < 16 ? '0' : '') + byte.toString(16);

  const post = (text) => {
    const address = doc.URL;
    return handler.postMessage(id + address.length + ':' + address + text);
  };
  const hello = () => post('h0:').catch(() => {});
  const answer = (call, ok, value) => doc.dispatchEvent(new CustomEvent(replyEvent, {detail: [call, ok, value]}));

  hello();
  window.addEventListener('pageshow', (event) => {
    if (event.isTrusted && event.persisted) hello();
  });
  doc.addEventListener(requestEvent, (event) => {
    const detail = event.detail;
    if (event.target !== doc || typeof detail !== 'string') return;
    event.preventDefault();
    const colon = detail.indexOf(':');
    const call = detail.slice(0, colon);
    const message = detail.slice(colon + 1);
    if (!message.isWellFormed()) {
      answer(call, false, 'the command name holds a lone surrogate, which is not Unicode text');
      return;
    }
    post(message).then((reply) => answer(call, reply[0], reply[1]),
                       (error) => answer(call, false, String(error && error.message || error)));
  });
)js";

// Runs before any page script, so the references it takes are the engine's own; a page that
// patches them later only changes its own calls. A message is "<kind><length>:<command><body>":
// kind "j" with the argument's JSON text, "p" with its long byte arrays taken out of that text
// (see bridge_message.hpp), or "b" with bytes as one character (code point 0-255) per byte; the
// command's length is counted in UTF-16 units, as the page's strings are.
// Replies arrive as [call, ok, value]; a failure rejects with the error text, always a string.
constexpr std::string_view kStubBody = R"js(
  'use strict';
  if (navigator.userAgent.endsWith(openedWindowMark)) return;
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Event = CustomEvent;
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const apply = Reflect.apply;
  // Whether the built-in `method` takes `value` as its receiver: a check of internal slots
  // that runs no page code.
  const accepts = (method, value) => {
    try {
      apply(method, value, []);
      return true;
    } catch (error) {
      return false;
    }
  };
  const byteLengthOf = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const isBuffer = (value) => accepts(byteLengthOf, value);
  const Bytes = Uint8Array;
  const isArray = Array.isArray;
  const isInteger = Number.isInteger;
  const stringValue = String.prototype.valueOf;
  const isStringObject = (value) => accepts(stringValue, value);
  const Promise_ = Promise;
  const reject = Promise.reject.bind(Promise);
  const text = String;
  const fromCharCode = String.fromCharCode;
  const pending = new Map();
  const take = Map.prototype.get;
  const drop = Map.prototype.delete;
  const keep = Map.prototype.set;
  let next = 0;

  function binary(bytes) {
    let chars = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      chars += apply(fromCharCode, null, bytes.subarray(at, at + 0x8000));
    }
    return chars;
  }

  // The array's elements as one character a byte, each read once as JSON.stringify reads it;
  // null for a short array or one with an element that is no byte (the elements before it are
  // then read again by JSON.stringify, which only a getter of the page's own could notice).
  function byteCharacters(array) {
    const length = array.length;
    if (!(length >= 16 && isInteger(length))) return null;
    let chars = '';
    for (let start = 0; start < length; start += 0x8000) {
      const piece = new Bytes(length - start < 0x8000 ? length - start : 0x8000);
      for (let at = 0; at < piece.length; ++at) {
        const byte = array[start + at];
        if (typeof byte !== 'number' || (byte & 255) !== byte) return null;
        piece[at] = byte;
      }
      chars += apply(fromCharCode, null, piece);
    }
    return chars;
  }

  // The message's length is what the engine's hand-over costs, and a file chunk written as
  // JSON numbers is three and a half times its bytes: long byte arrays leave the text.
  function jsonCall(head, args) {
    let taken = 0;
    let arrays = '';
    let escaped = false;
    const escape = (string) => {
      if (string[0] !== '\0') return string;
      escaped = true;
      return '\0' + string;
    };
    const json = stringify(args, (key, value) => {
      if (typeof value === 'string') return escape(value);
      if (typeof value !== 'object' || value === null) return value;
      if (isArray(value)) {
        const chars = byteCharacters(value);
        if (chars === null) return value;
        arrays += chars.length + ':' + chars;
        return '\0' + taken++;
      }
      return isStringObject(value) ? escape(text(value)) : value;
    });
    if (json === undefined) return 'j' + head + 'null';
    if (!taken && !escaped) return 'j' + head + json;
    return 'p' + head + taken + ':' + arrays + json;
  }

  function message(command, args) {
    const c = text(command);
    const head = c.length + ':' + c;
    if (isView(args)) return 'b' + head + binary(new Bytes(args.buffer, args.byteOffset, args.byteLength));
    if (isBuffer(args)) return 'b' + head + binary(new Bytes(args));
    return jsonCall(head, args);
  }

  apply(listen, doc, [replyEvent, (event) => {
    const detail = event.detail;
    const waiting = detail && apply(take, pending, [detail[0]]);
    if (!waiting) return;
    apply(drop, pending, [detail[0]]);
    if (detail[1]) {
      waiting.resolve(detail[2]);
    } else {
      waiting.reject(typeof detail[2] === 'string' ? detail[2] : stringify(detail[2]));
    }
  }]);

  function invoke(command, args) {
    let call;
    try {
      call = message(command, args);
    } catch (error) {
      return reject(text(error && error.message || error));
    }
    const id = text(++next);
    return new Promise_((resolve, fail) => {
      apply(keep, pending, [id, {resolve, reject: fail}]);
      const request = new Event(requestEvent, {detail: id + ':' + call, cancelable: true});
      if (apply(dispatch, doc, [request])) {
        apply(drop, pending, [id]);
        fail('the page bridge is not available in this page');
      }
    });
  }

  Object.defineProperty(window, '__SHELL__', {
    value: { core: Object.freeze({ invoke }) },
    enumerable: true,
  });
)js";

std::string quoted(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

std::string wrap(std::string_view body, std::string_view parameters, std::string_view arguments) {
  std::string script = "((";
  script += parameters;
  script += ") => {";
  script += body;
  script += "})(";
  script += arguments;
  script += ");\n";
  return script;
}

}  // namespace

std::string bridge_relay_script(std::string_view handler_name) {
  return wrap(kRelayBody, "handlerName, openedWindowMark, requestEvent, replyEvent",
              quoted(handler_name) + ", " + quoted(kOpenedWindowAgentSuffix) + ", " + quoted(kRequestEvent) +
                  ", " + quoted(kReplyEvent));
}

std::string bridge_stub_script() {
  return wrap(kStubBody, "openedWindowMark, requestEvent, replyEvent",
              quoted(kOpenedWindowAgentSuffix) + ", " + quoted(kRequestEvent) + ", " + quoted(kReplyEvent));
}

}  // namespace shell::gtk
