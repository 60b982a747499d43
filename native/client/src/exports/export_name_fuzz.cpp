// libFuzzer target: the export name rules. Whatever the bytes, the rules must agree with a
// reference built on another UTF-8 reader (the SIMD validator) and a plain decoder, and a name
// they accept must hold every rule on its own: length, no control code point, none of the nine
// characters, no final dot or space.

#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "exports/export_name.hpp"

namespace {

// The code points of text that is known to be well-formed UTF-8.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> codes;
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
    codes.push_back(code);
    at += length;
  }
  return codes;
}

bool forbidden(char32_t code) {
  constexpr std::u32string_view nine = U"\"*/:<>?\\|";
  return code <= 0x1f || (code >= 0x7f && code <= 0x9f) || nine.find(code) != nine.npos;
}

bool reference(std::string_view name) {
  if (name.empty() || name.size() > 240 || !simdjson::validate_utf8(name.data(), name.size())) return false;
  auto codes = code_points(name);
  for (char32_t code : codes) {
    if (forbidden(code)) return false;
  }
  return codes.back() != U'.' && codes.back() != U' ';
}

[[noreturn]] void fail(const char* what, std::string_view name) {
  std::fprintf(stderr, "export_name_fuzz: %s:", what);
  for (char c : name) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  bool accepted = quenlix::is_valid_export_name(name);
  if (accepted != reference(name))
    fail(accepted ? "accepted a name the reference refuses" : "refused a name the reference accepts", name);
  if (!accepted) return 0;
  // What an accepted name can never hold, checked on the bytes alone.
  if (name.size() > 240) fail("accepted more than 240 bytes", name);
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f ||
        std::u32string_view(U"\"*/:<>?\\|").find(byte) != std::u32string_view::npos) {
      fail("accepted a control or forbidden character", name);
    }
  }
  if (name.back() == '.' || name.back() == ' ') fail("accepted a final dot or space", name);
  return 0;
}
