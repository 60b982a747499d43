#include "bridge_message.hpp"

#include <charconv>

#include "bridge_secret.hpp"
#include "shell/json_reader.hpp"

namespace shell::gtk {
namespace {

// The engine passes strings on as UTF-8; each code point 0-255 is one byte.
std::optional<Bytes> decode_bytes(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    gunichar code = g_utf8_get_char_validated(at, end - at);
    if (code > 0xff) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(code));
    at = g_utf8_next_char(at);
  }
  return bytes;
}

}  // namespace

std::optional<std::string> message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  char* chars = jsc_value_to_string(message);
  std::string text = chars;
  g_free(chars);
  return text;
}

std::string_view message_secret(std::string_view text) { return text.substr(0, kSecretLength); }

std::optional<BridgeMessage> read_bridge_message(std::string_view text) {
  if (text.size() <= kSecretLength) return std::nullopt;
  std::string_view rest = text.substr(kSecretLength);
  char kind = rest.front();
  rest.remove_prefix(1);
  std::size_t length = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
  if (error != std::errc() || end == rest.data() + rest.size() || *end != ':') return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  if (length > rest.size()) return std::nullopt;
  std::string command(rest.substr(0, length));
  std::string_view body = rest.substr(length);
  if (kind == 'b') {
    auto bytes = decode_bytes(body);
    if (!bytes) return std::nullopt;
    return BridgeMessage{std::move(command), Payload(std::move(*bytes))};
  }
  if (kind != 'j') return std::nullopt;
  auto args = read_json(body);
  if (!args) return std::nullopt;
  return BridgeMessage{std::move(command), Payload(std::move(*args))};
}

}  // namespace shell::gtk
