#pragma once
// A call as the bridge script posts it: one string, which the engine hands over faster than
// an object, "<secret><kind><length>:<command><body>". Kind "j": the body is the argument's
// JSON text; kind "b": the body is bytes, one character (code point 0-255) per byte.

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"

namespace shell::gtk {

struct BridgeMessage {
  std::string command;
  Payload payload;
};

// The message's text, or none when it is not a string at all.
std::optional<std::string> message_text(JSCValue* message);
// The secret the message claims: its first kSecretLength characters.
std::string_view message_secret(std::string_view text);
// The command and its argument, after the secret; none when malformed.
std::optional<BridgeMessage> read_bridge_message(std::string_view text);

}  // namespace shell::gtk
