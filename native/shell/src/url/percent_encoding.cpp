/*
 * Percent-encodes and percent-decodes bytes for the URL parser. A 128-entry table gives each ASCII
 * byte one bit for every encode set it belongs to, and in_encode_set reads it. percent_encode
 * copies bytes that need no encoding in runs and sends each remaining byte to percent_encode_byte.
 * percent_decode turns each "%XX" back into its byte.
 */
#include "percent_encoding.hpp"

#include "ascii.hpp"

namespace shell::url::detail {
namespace {

// The set's enum value is its bit position, so c0_control is 0x01 and form is 0x80; the eight sets
// fill the uint8_t exactly.
constexpr std::uint8_t bit(EncodeSet set) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

constexpr std::array<std::uint8_t, 128> make_table() {
  std::array<std::uint8_t, 128> t{};
  auto add = [&t](std::string_view chars, std::uint8_t bits) {
    for (const char c : chars) t[static_cast<unsigned char>(c)] |= bits;
  };
  const std::uint8_t form = bit(EncodeSet::form);
  // Each mask holds its own set's bit and those of every larger set, so a character added under a
  // mask is in all the sets that contain it; '/' under userinfo lands in userinfo, component and
  // form but not path.
  const std::uint8_t component = static_cast<std::uint8_t>(form | bit(EncodeSet::component));
  const std::uint8_t userinfo = static_cast<std::uint8_t>(component | bit(EncodeSet::userinfo));
  const std::uint8_t path = static_cast<std::uint8_t>(userinfo | bit(EncodeSet::path));
  const std::uint8_t special_query = bit(EncodeSet::special_query);
  const std::uint8_t query = static_cast<std::uint8_t>(path | special_query | bit(EncodeSet::query));
  const std::uint8_t fragment = bit(EncodeSet::fragment);
  const std::uint8_t c0 = static_cast<std::uint8_t>(query | fragment | bit(EncodeSet::c0_control));

  // C0 controls and DEL carry the c0 mask, which puts them in all eight sets.
  for (unsigned c = 0; c < 0x20; ++c) t[c] |= c0;
  t[0x7F] |= c0;
  add(" \"<>", static_cast<std::uint8_t>(query | fragment));
  // fragment|path puts '`' in fragment, path, userinfo, component and form, but not in query or
  // special_query.
  add("`", static_cast<std::uint8_t>(fragment | path));
  add("#", query);
  // ''' is added with special_query and the bare form bit, so it stays out of component and
  // userinfo.
  add("'", static_cast<std::uint8_t>(special_query | form));
  add("?{}", path);
  add("/:;=@[\\]^|", userinfo);
  add("$%&+,", component);
  add("!()~", form);
  return t;
}

}  // namespace

const std::array<std::uint8_t, 128> kEncodeSetBits = make_table();

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && !in_encode_set(static_cast<unsigned char>(bytes[j]), set)) ++j;
    out.append(bytes.substr(i, j - i));  // the run that needs no encoding, at once
    // A run that reaches the end is already appended, and no byte is left to encode.
    if (j == bytes.size()) break;
    // bytes[j] stopped the scan, so it is in the set and always comes out as "%XX"; "a b" under
    // query gives "a", "%20", "b".
    percent_encode_byte(out, static_cast<unsigned char>(bytes[j]), set);
    i = j + 1;
  }
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // A '%' without two hex digits after it, as in "%" or "%4G", is copied unchanged.
    if (c == '%' && i + 2 < bytes.size() && is_ascii_hex_digit(bytes[i + 1]) &&
        is_ascii_hex_digit(bytes[i + 2])) {
      // "%4a" gives 4 * 16 + 10 = 74.
      out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
      // Skips the two digits; the loop's ++i then moves past the last one.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace shell::url::detail
