#include "byte_arrays.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace shell {
namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7f * kEachByte;
constexpr std::uint64_t kHigh = 0x80 * kEachByte;

// Eight characters as one word, the first in the lowest byte.
std::uint64_t word_at(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte of `word` that is `c`, and no other bit.
std::uint64_t bytes_equal_to(std::uint64_t word, char c) {
  std::uint64_t x = word ^ (static_cast<unsigned char>(c) * kEachByte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The high bit of each byte of `word` that is neither a digit nor a comma.
std::uint64_t others(std::uint64_t word) {
  std::uint64_t x = word ^ ('0' * kEachByte);  // the digits become 0 to 9
  std::uint64_t non_digits = (((x & kLow7) + (0x76 * kEachByte)) | x) & kHigh;
  return non_digits & ~bytes_equal_to(word, ',');
}

bool is_digit_or_comma(char c) { return (c >= '0' && c <= '9') || c == ','; }

// The first character from `at` on that is neither a digit nor a comma, or `end`.
const char* end_of_numbers(const char* at, const char* end) {
  for (; end - at >= 8; at += 8) {
    if (std::uint64_t found = others(word_at(at))) return at + std::countr_zero(found) / 8;
  }
  while (at != end && is_digit_or_comma(*at)) ++at;
  return at;
}

// The byte that the digits from `start` to `end` (exclusive) write: "0", or one to three
// digits without a leading zero, at most 255; -1 for anything else. `end[-2]` is readable.
int byte_value(const char* start, const char* end) {
  auto length = static_cast<std::size_t>(end - start);
  // Branching on the length, which changes from number to number, would cost more than
  // reading and weighing all three places.
  unsigned units = static_cast<unsigned>(end[-1] - '0');
  unsigned tens = (length >= 2) * static_cast<unsigned>(end[-2] - '0');
  unsigned hundreds = (length == 3) * static_cast<unsigned>(start[0] - '0');
  unsigned value = units + 10 * tens + 100 * hundreds;
  bool bad = (length - 1 > 2) | ((length > 1) & (start[0] == '0')) | (value > 255);
  return bad ? -1 : static_cast<int>(value);
}

// The array that opens at `text[open]` read as bytes into `bytes`; the position after its
// closing bracket, or none when it is empty or holds anything but byte numbers.
std::optional<std::size_t> read_byte_array(std::string_view text, std::size_t open, Bytes& bytes) {
  const char* const first = text.data() + open + 1;
  const char* const end = text.data() + text.size();
  // A digit first, so that no number ends before the bracket's own place.
  if (first == end || *first < '0' || *first > '9') return std::nullopt;
  const char* const close = end_of_numbers(first, end);
  if (close == end || *close != ']') return std::nullopt;
  // Every number takes at least two characters with its separator.
  bytes.resize(static_cast<std::size_t>(close - first + 1) / 2);
  // Stores through a byte pointer could alias the vector's own fields, which the compiler
  // would then read again after each one: write through a pointer of our own.
  std::uint8_t* const out = bytes.data();
  std::size_t count = 0;
  const char* start = first;
  auto take = [&](const char* separator) {
    int value = byte_value(start, separator);
    if (value < 0) return false;
    out[count++] = static_cast<std::uint8_t>(value);
    start = separator + 1;
    return true;
  };
  const char* at = first;
  for (; close - at >= 8; at += 8) {
    for (std::uint64_t commas = bytes_equal_to(word_at(at), ','); commas != 0; commas &= commas - 1) {
      if (!take(at + std::countr_zero(commas) / 8)) return std::nullopt;
    }
  }
  for (; at != close; ++at) {
    if (*at == ',' && !take(at)) return std::nullopt;
  }
  if (!take(close)) return std::nullopt;
  bytes.resize(count);
  return static_cast<std::size_t>(close - text.data()) + 1;
}

}  // namespace

std::optional<LiftedByteArrays> lift_byte_arrays(std::string_view text) {
  LiftedByteArrays lifted;
  std::size_t opened = 0;
  std::size_t kept_up_to = 0;
  Bytes bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '"') {
      // A bracket inside a string opens nothing. Every quote that is not escaped ends it.
      at = text.find_first_of("\"\\", at + 1);
      while (at != std::string_view::npos && text[at] == '\\') at = text.find_first_of("\"\\", at + 2);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (text[at] != '[') continue;
    std::size_t place = opened++;
    auto after = read_byte_array(text, at, bytes);
    if (!after) continue;
    lifted.rest.append(text, kept_up_to, at - kept_up_to).append("[]");
    lifted.arrays.emplace_back(place, std::exchange(bytes, Bytes()));
    kept_up_to = *after;
    at = *after - 1;
  }
  if (lifted.arrays.empty()) return std::nullopt;
  lifted.rest.append(text, kept_up_to);
  return lifted;
}

}  // namespace shell
