#include "bridge_message.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "shell/json_reader.hpp"

namespace shell::gtk {
namespace {

Error malformed() { return make_error("the bridge message is malformed"); }

Error unreadable_argument(const std::string& command) {
  return make_error("the argument of " + command +
                    " is not JSON text that this side can read (a lone surrogate is not Unicode text)");
}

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

// Up to `count` characters at the front of `text`, which it consumes, as bytes; none when one
// of them is not a code point from 0 to 255. Such a code point is one byte below 0x80 in UTF-8,
// or 0xc2 or 0xc3 and a continuation byte: a file chunk is decoded without the general decoder.
std::optional<Bytes> take_bytes(std::string_view& text, std::size_t count) {
  Bytes bytes(std::min(count, text.size()));
  std::size_t taken = 0;
  std::size_t at = 0;
  for (; taken < bytes.size() && at < text.size(); ++taken) {
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      bytes[taken] = lead;
      ++at;
      continue;
    }
    if ((lead & 0xfe) != 0xc2 || at + 1 == text.size()) return std::nullopt;
    auto trail = static_cast<unsigned char>(text[at + 1]);
    if ((trail & 0xc0) != 0x80) return std::nullopt;
    bytes[taken] = static_cast<std::uint8_t>((lead & 0x03) << 6 | (trail & 0x3f));
    at += 2;
  }
  bytes.resize(taken);
  text.remove_prefix(at);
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

// The arrays a packed call took out of its JSON text, each to be put back once.
struct TakenArrays {
  std::vector<Bytes> arrays;
  std::vector<bool> put;
};

// The index that a marker ("\0" and an index, written without leading zeros) names.
std::optional<std::size_t> marked_index(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::size_t index = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

// Calls `visit` with each value in `root` that is neither an array nor an object, until a call
// returns false. A page may nest its argument deeper than a call stack reaches, so the walk
// keeps its own.
template <class Visit>
bool visit_leaves(Json& root, Visit visit) {
  std::vector<Json*> pending{&root};
  while (!pending.empty()) {
    Json& value = *pending.back();
    pending.pop_back();
    if (value.is_array() || value.is_object()) {
      for (Json& item : value) pending.push_back(&item);
    } else if (!visit(value)) {
      return false;
    }
  }
  return true;
}

// Puts each taken array back where its marker stands and takes the page's own strings out of
// their escape; false for a marker that names no array, or one already put back.
bool put_back(Json& argument, TakenArrays& taken) {
  return visit_leaves(argument, [&](Json& value) {
    if (!value.is_string()) return true;
    auto& text = value.get_ref<std::string&>();
    if (text.empty() || text[0] != '\0') return true;
    if (text.size() > 1 && text[1] == '\0') {
      text.erase(0, 1);
      return true;
    }
    auto index = marked_index(std::string_view(text).substr(1));
    if (!index || *index >= taken.arrays.size() || taken.put[*index]) return false;
    taken.put[*index] = true;
    value = Json::binary(std::move(taken.arrays[*index]));
    return true;
  });
}

Result<Json> read_packed(std::string_view body, const std::string& command) {
  auto count = take_length(body);
  if (!count) return malformed();
  TakenArrays taken;
  for (std::size_t at = 0; at < *count; ++at) {
    auto length = take_length(body);
    if (!length || *length == 0) return malformed();
    auto bytes = take_bytes(body, *length);
    if (!bytes || bytes->size() != *length) return malformed();
    taken.arrays.push_back(std::move(*bytes));
  }
  auto args = read_json(body);
  if (!args) return unreadable_argument(command);
  taken.put.assign(taken.arrays.size(), false);
  if (!put_back(*args, taken) || std::find(taken.put.begin(), taken.put.end(), false) != taken.put.end())
    return malformed();
  return std::move(*args);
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
      auto bytes = take_bytes(body, body.size());
      if (!bytes || !body.empty()) return malformed();
      message.payload = std::move(*bytes);
      return message;
    }
    case 'j': {
      auto args = read_json(body);
      if (!args) return unreadable_argument(message.command);
      message.payload = std::move(*args);
      return message;
    }
    case 'p': {
      auto args = read_packed(body, message.command);
      if (!args) return args.error();
      message.payload = std::move(*args);
      return message;
    }
    default:
      return malformed();
  }
}

namespace {

// Each byte as one character, a code point from 0 to 255.
void append_characters(std::string& text, const Bytes& bytes) {
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xc0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
}

// The kind and body of a call of `argument`: packed when it holds binary values (each taken
// out, an empty one written as the empty array) or strings that need the escape, else JSON.
std::pair<char, std::string> argument_body(Json argument) {
  bool packed = false;
  std::vector<Bytes> taken;
  visit_leaves(argument, [&](Json& value) {
    if (value.is_binary()) {
      packed = true;
      if (value.get_binary().empty()) {
        value = Json::array();
      } else {
        taken.push_back(std::move(value.get_binary()));
        value = std::string(1, '\0') + std::to_string(taken.size() - 1);
      }
    } else if (value.is_string() && value.get_ref<const std::string&>().starts_with('\0')) {
      packed = true;
      value = '\0' + value.get<std::string>();
    }
    return true;
  });
  if (!packed) return {'j', argument.dump()};
  std::string body = std::to_string(taken.size()) + ':';
  for (const Bytes& bytes : taken) {
    body += std::to_string(bytes.size()) + ':';
    append_characters(body, bytes);
  }
  return {'p', body + argument.dump()};
}

}  // namespace

std::string write_bridge_message(const BridgeMessage& message) {
  std::string text = message.document + std::to_string(message.address.size()) + ':' + message.address;
  if (message.hello) return text + "h0:";
  const std::string head = std::to_string(utf16_units(message.command)) + ':' + message.command;
  if (const auto* bytes = std::get_if<Bytes>(&message.payload)) {
    text += 'b' + head;
    append_characters(text, *bytes);
    return text;
  }
  auto [kind, body] = argument_body(std::get<Json>(message.payload));
  return text + kind + head + body;
}

}  // namespace shell::gtk
