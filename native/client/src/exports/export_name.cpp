/*
 * Checks a proposed name: first its byte length, then each strictly decoded UTF-8 code point
 * against the refused set, then the final character. Malformed UTF-8 and refused code points both
 * end the check at once.
 */
#include "exports/export_name.hpp"

#include <cstdint>
#include <optional>

namespace quenlix {

namespace {

constexpr std::size_t kMaxNameBytes = 240;

// The next code point of well-formed UTF-8, or none (overlong forms, surrogates and values
// above U+10FFFF are not well-formed).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length = lead < 0x80             ? 1
                       : (lead & 0xe0) == 0xc0 ? 2
                       : (lead & 0xf0) == 0xe0 ? 3
                       : (lead & 0xf8) == 0xf0 ? 4
                                               : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  // The lead byte's payload mask: 0x7f >> 2 = 0x1f for two bytes, 0x0f for three, 0x07 for four.
  char32_t code = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at + i) & 0x3f);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Each length has a smallest code point. C0 AF decodes to 0x2F, which is below 0x80, so that
  // overlong slash is refused.
  if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
  at += length;
  return code;
}

bool is_refused(char32_t code) {
  if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) return true;
  switch (code) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_valid_export_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  char32_t last = 0;
  for (std::size_t at = 0; at < name.size();) {
    auto code = next_code_point(name, at);
    if (!code || is_refused(*code)) return false;
    last = *code;
  }
  // last holds the final code point; because the name is non-empty and every pass sets it, it is
  // always set.
  return last != U'.' && last != U' ';
}

}  // namespace quenlix
