#pragma once
// A message as the bridge's relay posts it: one string, which the engine hands over faster
// than an object, "<document><address length>:<address><kind><length>:<command><body>", read
// here from the engine's UTF-8 text of it (its exact bytes, zero bytes included).
//
// <document> is the 32 lower-case hex digits that name the sending document, <address> the
// document's own address when it posted (a serialised URL, ASCII only). Kind "h" says that
// the document started or came back (no command, no body); "j" is a call whose body is its
// argument's JSON text; "b" a call whose body is bytes, one character (code point 0-255) per
// byte. <length> counts the command in UTF-16 units, as the page's strings do.
//
// "p" is a call whose argument holds long byte arrays (file chunks), taken out of its JSON text
// because a message's length is what the engine's hand-over costs: "<n>:", n arrays each as
// "<count>:" and count such characters, then the JSON text, in which the string "\0<i>" (no
// leading zeros) stands for the i-th array and every one of the page's own strings that starts
// with "\0" has one more in front. Every array stands in the text once; it is read as one
// binary value, as the JSON reader reads a byte array.

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/ipc.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

inline constexpr std::size_t kDocumentIdLength = 32;

struct BridgeMessage {
  std::string document;
  std::string address;
  bool hello = false;
  std::string command;
  Payload payload;
};

// The message, or why it cannot be read. Text that is not valid UTF-8 is refused.
Result<BridgeMessage> read_bridge_message(std::string_view text);

// The text the relay posts for `message` (its command valid UTF-8): the twin of the page
// scripts' encoding, for tests that hold the two against each other.
std::string write_bridge_message(const BridgeMessage& message);

}  // namespace shell::gtk
