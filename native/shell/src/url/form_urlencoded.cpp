// URL Standard, 5.1 and 5.2: application/x-www-form-urlencoded parsing and serializing
// (what URLSearchParams does with a query).

#include "percent_encoding.hpp"
#include "shell/url.hpp"
#include "utf8.hpp"

namespace shell::url {

QueryPairs parse_form_urlencoded(std::string_view input) {
  QueryPairs pairs;
  // '+' becomes a space before percent-decoding, so "%2B" still decodes to '+' while "a+b" gives
  // "a b"; invalid UTF-8 left by decoding is replaced.
  auto decode = [](std::string_view bytes) {
    std::string s(bytes);
    for (char& c : s) {
      if (c == '+') c = ' ';
    }
    return detail::replace_invalid_utf8(detail::percent_decode(s));
  };
  std::size_t start = 0;
  // The <= lets an input ending in '&' reach one more empty sequence, which is skipped. "a&&b"
  // yields two pairs, and the empty input yields none.
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view sequence = input.substr(start, end - start);
    if (!sequence.empty()) {
      const std::size_t eq = sequence.find('=');
      const std::string_view name = sequence.substr(0, eq);
      // A sequence without '=' is a name with an empty value: "a" gives ("a", "").
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1);
      pairs.emplace_back(decode(name), decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string serialize_form_urlencoded(const QueryPairs& pairs) {
  std::string out;
  auto encode = [&out](std::string_view s) {
    for (const char c : detail::replace_invalid_utf8(s)) {
      // Spaces become '+' here instead of going through the form encode set, which gets every
      // other byte after invalid UTF-8 is replaced.
      if (c == ' ') {
        out += '+';
      } else {
        detail::percent_encode_byte(out, static_cast<unsigned char>(c), detail::EncodeSet::form);
      }
    }
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i != 0) out += '&';
    encode(pairs[i].first);
    out += '=';
    encode(pairs[i].second);
  }
  return out;
}

}  // namespace shell::url
