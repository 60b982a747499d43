/*
 * Checks and repairs UTF-8 by running the Encoding Standard's decoder, written once as a template
 * that reports each well-formed sequence and each error to two callbacks. is_valid_utf8 clears a
 * flag on any error. replace_invalid_utf8 copies the well-formed sequences and writes U+FFFD for
 * each error. is_ascii serves as a fast path that skips the decoder.
 */
#include "utf8.hpp"

#include <cstdint>

namespace shell::url::detail {
namespace {

// U+FFFD in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Runs the Encoding Standard's UTF-8 decoder over the bytes. Calls on_valid(begin, length)
// for each well-formed sequence and on_error() for each ill-formed subsequence.
template <class Valid, class Error>
void decode(std::string_view bytes, Valid on_valid, Error on_error) {
  // needed is how many continuation bytes the current sequence needs, and seen is how many it has.
  // start is where the sequence began. lower and upper bound the next continuation byte.
  std::size_t needed = 0;
  std::size_t seen = 0;
  std::size_t start = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (b <= 0x7F) {
        on_valid(i, 1);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // These narrowed bounds reject overlong forms (E0, F0), surrogates (ED) and values above
        // U+10FFFF (F4) at the first continuation byte.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence and give one error each.
        on_error();
      }
      ++i;
      continue;
    }
    // For "E2 41" the E2 starts a sequence, 0x41 is out of range and reports one error, and the
    // retry reads 0x41 as 'A', giving U+FFFD then "A".
    if (b < lower || b > upper) {
      // The ill-formed subsequence ends before this byte, which is processed again.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      on_error();
      continue;
    }
    // Only the first continuation byte has narrowed bounds, so the full range is restored after
    // it.
    lower = 0x80;
    upper = 0xBF;
    ++seen;
    ++i;
    if (seen == needed) {
      on_valid(start, needed + 1);
      needed = seen = 0;
    }
  }
  // A sequence cut off at the end is one error: "E2 82" gives a single U+FFFD.
  if (needed != 0) on_error();
}

}  // namespace

bool is_ascii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  // ASCII is always valid, so the decoder runs only when a byte of 0x80 or above is present.
  if (is_ascii(bytes)) return true;
  bool valid = true;
  decode(
      bytes, [](std::size_t, std::size_t) {}, [&valid] { valid = false; });
  return valid;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  decode(
      bytes, [&](std::size_t begin, std::size_t length) { out.append(bytes.substr(begin, length)); },
      [&out] { out.append(kReplacement); });
  return out;
}

}  // namespace shell::url::detail
