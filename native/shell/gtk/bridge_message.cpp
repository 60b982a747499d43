#include "bridge_message.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include <simdjson.h>

#include "shell/json_reader.hpp"

namespace shell::gtk {
namespace {

Error malformed() { return make_error("the bridge message is malformed"); }

// One code point of valid UTF-8 at the front of `text`, which it consumes; none when `text`
// does not start with a shortest-form encoding of a scalar value.
std::optional<char32_t> next_code_point(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xc2 ? 0
                       : lead < 0xe0 ? 2
                       : lead < 0xf0 ? 3
                       : lead < 0xf5 ? 4
                                     : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at) & 0x3f);
  }
  bool shortest = length < 3 || (length == 3 ? code >= 0x800 : code >= 0x10000);
  if (!shortest || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return std::nullopt;
  text.remove_prefix(length);
  return code;
}

std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  while (auto code = next_code_point(text)) units += *code >= 0x10000 ? 2 : 1;
  return units;
}

std::optional<Bytes> decode_bytes(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    auto code = next_code_point(text);
    if (!code || *code > 0xff) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*code));
  }
  return bytes;
}

bool is_document_id(std::string_view id) {
  if (id.size() != kDocumentIdLength) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The "<length>:" at the front of `text`, which it consumes; a length is written in one way
// only, without leading zeros.
std::optional<std::size_t> take_length(std::string_view& text) {
  if (text.size() > 1 && text[0] == '0' && text[1] != ':') return std::nullopt;
  std::size_t length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ':') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return length;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<BridgeMessage> read_bridge_message(std::string_view text) {
  // A file chunk's message is hundreds of kilobytes: the whole text is checked with SIMD.
  if (text.size() <= kDocumentIdLength || !simdjson::validate_utf8(text.data(), text.size()))
    return malformed();
  BridgeMessage message;
  message.document = std::string(text.substr(0, kDocumentIdLength));
  if (!is_document_id(message.document)) return malformed();
  std::string_view rest = text.substr(kDocumentIdLength);

  auto address_length = take_length(rest);
  if (!address_length || *address_length >= rest.size()) return malformed();
  message.address = std::string(rest.substr(0, *address_length));
  if (!is_ascii(message.address)) return malformed();
  rest.remove_prefix(*address_length);

  char kind = rest.front();
  rest.remove_prefix(1);
  auto command_units = take_length(rest);
  if (!command_units) return malformed();
  const std::size_t units = *command_units;
  // The command is the code points that make up `units` UTF-16 units.
  std::string_view body = rest;
  for (std::size_t counted = 0; counted < units;) {
    auto code = next_code_point(body);
    if (!code) return malformed();
    counted += *code >= 0x10000 ? 2 : 1;
    if (counted > units) return malformed();
  }
  message.command = std::string(rest.substr(0, rest.size() - body.size()));

  switch (kind) {
    case 'h':
      if (!message.command.empty() || !body.empty()) return malformed();
      message.hello = true;
      message.payload = Json();
      return message;
    case 'b': {
      auto bytes = decode_bytes(body);
      if (!bytes) return malformed();
      message.payload = std::move(*bytes);
      return message;
    }
    case 'j': {
      auto args = read_json(body);
      if (!args) {
        return make_error("the argument of " + message.command +
                          " is not JSON text that this side can read (a lone surrogate is not Unicode text)");
      }
      message.payload = std::move(*args);
      return message;
    }
    default:
      return malformed();
  }
}

std::string write_bridge_message(const BridgeMessage& message) {
  std::string text = message.document + std::to_string(message.address.size()) + ':' + message.address;
  if (message.hello) return text + "h0:";
  bool bytes = std::holds_alternative<Bytes>(message.payload);
  text += bytes ? 'b' : 'j';
  text += std::to_string(utf16_units(message.command));
  text += ':';
  text += message.command;
  if (!bytes) return text + plain_json(std::get<Json>(message.payload)).dump();
  for (std::uint8_t byte : std::get<Bytes>(message.payload)) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xc0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return text;
}

}  // namespace shell::gtk
