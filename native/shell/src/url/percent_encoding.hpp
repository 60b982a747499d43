#pragma once
// URL Standard, 1.3 Percent-encoded bytes: the percent-encode sets, percent-encoding and
// percent-decoding.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell::url::detail {

enum class EncodeSet : std::uint8_t {
  c0_control,     // C0 controls and everything above U+007E
  fragment,       // C0 control set and space " < > `
  query,          // C0 control set and space " # < >
  special_query,  // query set and '
  path,           // query set and ? ` { }
  userinfo,       // path set and / : ; = @ [ \ ] ^ |
  component,      // userinfo set and $ % & + ,
  form,           // component set and ! ' ( ) ~ (application/x-www-form-urlencoded)
};

// One bit per EncodeSet for each ASCII byte.
extern const std::array<std::uint8_t, 128> kEncodeSetBits;

// Whether the byte is in the set. Every byte of a non-ASCII code point's UTF-8 encoding
// (0x80 and above) is in every set, so encoding a UTF-8 string byte by byte is the same as
// "UTF-8 percent-encode" applied to each of its code points.
inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte >= 0x80) return true;
  return (kEncodeSetBits[byte] >> static_cast<unsigned>(set)) & 1U;
}

// Appends the byte, percent-encoded ("%XX", upper-case hex) when it is in the set.
inline void percent_encode_byte(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

// Appends the bytes, each percent-encoded when in the set.
void percent_encode(std::string& out, std::string_view bytes, EncodeSet set);

// Percent-decodes bytes: "%XX" with two hex digits becomes that byte, everything else stays.
std::string percent_decode(std::string_view bytes);

}  // namespace shell::url::detail
