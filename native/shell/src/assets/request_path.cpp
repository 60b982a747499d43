/*
 * Turns a request URL's path into the key used to look a file up in the asset table. Percent
 * escapes are decoded byte by byte, and the result must be well-formed UTF-8 without NUL. The root
 * path names the index page.
 */
#include "request_path.hpp"

#include <cstdint>

namespace shell::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// As the URL Standard's percent-decode: a "%" that does not start a valid escape stays a "%".
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%': in "%4" or "%G1" the '%' is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Any byte may result here, including NUL from "%00", which the UTF-8 check then rejects.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) without NUL.
bool is_clean_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead == 0) return false;
    std::size_t length;
    std::uint32_t code_point;
    std::uint32_t minimum;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
      // Refuses continuation bytes 0x80 to 0xBF used as leads, 0xC0 and 0xC1 (which only begin
      // overlong forms), and 0xF5 and above.
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    // Catches the remaining overlong and out-of-range forms: E0 80 80 decodes to 0, below the
    // 0x800 minimum, and F4 90 80 80 decodes to 0x110000.
    if (code_point < minimum || code_point > 0x10FFFF) return false;
    // Surrogates such as ED A0 80, which decodes to 0xD800, are refused.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> table_key_for(std::string_view url_path) {
  std::string key = percent_decode(url_path);
  if (!is_clean_utf8(key)) return std::nullopt;
  // This runs after decoding, so "%2F" also becomes "/" and maps to the index page.
  if (key == "/") key = "/index.html";
  return key;
}

}  // namespace shell::assets
