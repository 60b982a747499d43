#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace shell::gtk {
namespace {

// Runs at document start in the top frame only, before any page script, so the references it
// takes are the engine's own, and it stays out of windows that pages opened. The secret lives in this closure alone: it never lands on a
// global or on an object a page script could reach, and frames of another origin cannot read
// the top frame's state at all. Each message is a string, which no page code sees on its way.
// Replies arrive as [ok, value]; a failure rejects with the error text, always a string.
constexpr std::string_view kBody = R"js(
  if (navigator.userAgent.endsWith(openedWindowMark)) return;
  const handler = window.webkit.messageHandlers[handlerName];
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const reject = Promise.reject.bind(Promise);
  const text = String;
  const apply = Reflect.apply;
  const fromCharCode = String.fromCharCode;

  // Messages carry no typed arrays, so bytes travel as one character per byte.
  function binary(bytes) {
    let chars = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      chars += apply(fromCharCode, null, bytes.subarray(at, at + 0x8000));
    }
    return chars;
  }

  // One string: the engine hands strings over faster than objects. The command's length
  // comes first, so the command may hold any character.
  function message(command, args) {
    const c = text(command);
    const head = secret + (isView(args) || args instanceof ArrayBuffer ? 'b' : 'j') + c.length + ':' + c;
    if (args instanceof ArrayBuffer) return head + binary(new Uint8Array(args));
    if (isView(args)) return head + binary(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    const json = args === undefined ? 'null' : stringify(args);
    return head + (json === undefined ? 'null' : json);
  }

  function invoke(command, args) {
    let call;
    try {
      call = message(command, args);
    } catch (error) {
      return reject(text(error && error.message || error));
    }
    return post(call).then(
      (reply) => (reply[0] ? reply[1] : reject(typeof reply[1] === 'string' ? reply[1] : stringify(reply[1]))),
      (error) => reject(text(error && error.message || error)));
  }

  Object.defineProperty(window, '__SHELL__', {
    value: { core: Object.freeze({ invoke }) },
    enumerable: true,
  });
)js";

}  // namespace

std::string bridge_script(std::string_view handler_name, std::string_view secret) {
  std::string script = "((handlerName, secret, openedWindowMark) => {";
  script += kBody;
  script += "})(";
  script += nlohmann::json(std::string(handler_name)).dump();
  script += ", ";
  script += nlohmann::json(std::string(secret)).dump();
  script += ", ";
  script += nlohmann::json(std::string(kOpenedWindowAgentSuffix)).dump();
  script += ");\n";
  return script;
}

}  // namespace shell::gtk
