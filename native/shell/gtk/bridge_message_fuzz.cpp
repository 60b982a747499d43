// libFuzzer target for the bridge's message framing, two ways:
// - any bytes as a posted message: what the reader accepts, the writer writes back so that it
//   reads the same, and a hello or byte call is written back byte for byte (one spelling each);
//   a JSON call's argument is the value the general JSON reader makes of it, number kinds
//   included (the fast reader's byte arrays written out as the numbers they were read from);
// - the input as a call the page makes (a command of any code points, bytes of any values, sent
//   as bytes or packed beside the command as a string in a JSON argument): written and read
//   back, it arrives exactly, its command not cut anywhere.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/ipc/json_test_support.hpp"
#include "bridge_message.hpp"
#include "shell/json_reader.hpp"

namespace {

using shell::Bytes;
using shell::gtk::BridgeMessage;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "bridge_message_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// A byte array is read as one binary value or as an array of numbers, depending on how its
// text is spelled ("[200]" or "[200 ]"): both stand for the same JSON value.
bool same_payload(const shell::Payload& a, const shell::Payload& b) {
  if (std::holds_alternative<Bytes>(a) || std::holds_alternative<Bytes>(b)) return a == b;
  return shell::plain_json(std::get<shell::Json>(a)) == shell::plain_json(std::get<shell::Json>(b));
}

bool same(const BridgeMessage& a, const BridgeMessage& b) {
  return a.document == b.document && a.address == b.address && a.hello == b.hello && a.command == b.command &&
         same_payload(a.payload, b.payload);
}

using shell::testing_support::same_json;

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

void check_posted_text(std::string_view text) {
  auto read = shell::gtk::read_bridge_message(text);
  if (!read) return;
  const std::string written = shell::gtk::write_bridge_message(*read);
  auto again = shell::gtk::read_bridge_message(written);
  if (!again || !same(*again, *read)) fail("a message read differently once written back", text);
  bool canonical = read->hello || std::holds_alternative<Bytes>(read->payload);
  if (canonical && written != text) fail("a hello or byte call was written back differently", text);
  if (canonical) return;
  const std::size_t kind_at =
      shell::gtk::kDocumentIdLength + std::to_string(read->address.size()).size() + 1 + read->address.size();
  if (text[kind_at] != 'j') return;
  // The head is what the writer puts before an argument of null.
  BridgeMessage head = *read;
  head.payload = shell::Json();
  const std::size_t head_size = shell::gtk::write_bridge_message(head).size() - 4;
  const std::string_view body = text.substr(head_size);
  if (body.find('\0') != std::string_view::npos) return;  // the general reader stops at a zero byte
  shell::Json general = shell::Json::parse(body, nullptr, false);
  if (general.is_discarded() || !same_json(shell::plain_json(std::get<shell::Json>(read->payload)), general))
    fail("an argument was read otherwise than the general reader reads it", text);
}

// Input layout: a byte of flags (0x80 a hello, 0x40 packed) and, in its low five bits, the
// command's length in code points; three bytes for each of those code points, the rest the call's
// bytes.
void check_page_call(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::size_t code_points = data[0] & 0x1f;
  const bool hello = (data[0] & 0x80) != 0;
  const bool packed = (data[0] & 0x40) != 0;
  std::size_t at = 1;
  BridgeMessage message;
  message.document = std::string(shell::gtk::kDocumentIdLength, 'e');
  message.address = "https://workspace.test/app?q=1#f";
  message.hello = hello;
  message.payload = shell::Json();
  if (!hello) {
    for (std::size_t i = 0; i < code_points && at + 3 <= size; ++i, at += 3) {
      char32_t code = (char32_t{data[at]} << 16 | char32_t{data[at + 1]} << 8 | data[at + 2]) % 0x110000;
      if (code >= 0xd800 && code <= 0xdfff) code = 0xfffd;  // a page's command is Unicode text
      append_utf8(message.command, code);
    }
    Bytes bytes(data + at, data + size);
    if (packed) {
      message.payload =
          shell::Json{{"command", message.command}, {"bytes", shell::Json::binary(std::move(bytes))}};
    } else {
      message.payload = std::move(bytes);
    }
  }
  const std::string text = shell::gtk::write_bridge_message(message);
  auto read = shell::gtk::read_bridge_message(text);
  if (!read) fail("a call the page can make was refused", text);
  if (!same(*read, message)) fail("a call arrived changed", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_posted_text(std::string_view(reinterpret_cast<const char*>(data), size));
  check_page_call(data, size);
  return 0;
}
