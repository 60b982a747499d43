#include "byte_arrays.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace shell {
namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7f * kEachByte;
constexpr std::uint64_t kHigh = 0x80 * kEachByte;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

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

// The byte that the digits from `start` to `end` (exclusive) write: "0", or one to three
// digits without a leading zero, at most 255; `bad` is set for anything else. `end[-2]` is
// readable.
std::uint8_t byte_value(const char* start, const char* end, bool& bad) {
  auto length = static_cast<std::size_t>(end - start);
  // Branching on the length, which changes from number to number, would cost more than
  // reading and weighing all three places.
  unsigned units = static_cast<unsigned>(end[-1] - '0');
  unsigned tens = (length >= 2) * static_cast<unsigned>(end[-2] - '0');
  unsigned hundreds = (length == 3) * static_cast<unsigned>(start[0] - '0');
  unsigned value = units + 10 * tens + 100 * hundreds;
  bad |= (length - 1 > 2) | ((length > 1) & (start[0] == '0')) | (value > 255);
  return static_cast<std::uint8_t>(value);
}

// The byte that the four characters before a separator write, each given by its low four
// bits (digits 0-9, the comma 0xc and the opening bracket 0xb, the only characters an array's
// numbers and their separators are made of), the last one in the highest four bits of the
// index; -1 when they do not end in a byte number ("0", or one to three digits without a
// leading zero, at most 255) that a separator opens. A table makes each number a handful of
// instructions, with no branch on its length.
struct ByteNumberTable {
  std::int16_t value[1 << 16];
  ByteNumberTable() {
    for (unsigned index = 0; index < (1u << 16); ++index) {
      unsigned digits = 0;
      unsigned number = 0;
      unsigned scale = 1;
      unsigned leading = 0;
      bool opened = false;
      for (int place = 3; place >= 0; --place) {
        unsigned nibble = (index >> (4 * place)) & 0xf;
        if (nibble == 0xb || nibble == 0xc) {
          opened = true;
          break;
        }
        if (nibble > 9) break;
        number += nibble * scale;
        scale *= 10;
        leading = nibble;
        ++digits;
      }
      bool ok = opened && digits >= 1 && digits <= 3 && !(digits > 1 && leading == 0) && number <= 255;
      value[index] = ok ? static_cast<std::int16_t>(number) : -1;
    }
  }
};

// Where each number of an array ends (its separator's offset from the first number), found in
// a first pass eight characters at a time, which stores four places for every word whether it
// has them or not (a loop over a word's one to four commas, which the processor cannot foresee,
// measured slower); the second reads each number from the four characters before its separator
// with one look-up. Kept from chunk to chunk, up to the places of a few chunks' texts: its size
// follows the rest of the text, which a page chooses.
thread_local std::vector<std::uint32_t> number_ends;
constexpr std::size_t kKeptNumberEnds = std::size_t{1} << 20;

// The array that opens at `text[open]` read as bytes into `bytes`; the position after its
// closing bracket, or none when it is empty or holds anything but byte numbers.
std::optional<std::size_t> read_byte_array(std::string_view text, std::size_t open, Bytes& bytes) {
  const char* const first = text.data() + open + 1;
  const char* const end = text.data() + text.size();
  // A digit first, so that no number ends before the bracket's own place.
  if (first == end || *first < '0' || *first > '9') return std::nullopt;
  // Offsets are kept in 32 bits; the general reader takes an array longer than that.
  const auto span = static_cast<std::size_t>(end - first);
  const char* const limit = span > UINT32_MAX ? first + UINT32_MAX : end;
  // Every number takes at least two characters with its separator; four more places let each
  // word store four ends whether it has them or not.
  number_ends.resize(static_cast<std::size_t>(limit - first) / 2 + 5);
  std::uint32_t* const ends = number_ends.data();
  std::size_t count = 0;
  bool bad = false;
  const char* at = first;
  const char* close = nullptr;
  for (; limit - at >= 8; at += 8) {
    std::uint64_t word = word_at(at);
    std::uint64_t commas = bytes_equal_to(word, ',');
    if (std::uint64_t found = others(word)) {
      close = at + std::countr_zero(found) / 8;
      // The commas before the first other character only.
      commas &= (found & (0 - found)) - 1;
    }
    // Eight characters hold at most four numbers with their separators: a fifth comma means
    // an empty number. The commas' bits are the bytes' top bits: gathered into the top byte
    // they add up to the count, with no call into a population count the target may lack.
    auto here = static_cast<std::size_t>((((commas >> 7) * kEachByte) >> 56));
    bad |= here > 4;
    const auto base = static_cast<std::uint32_t>(at - first);
    // The top bit keeps the count of trailing zeros defined (and branch-free) once the commas
    // run out; the places stored then are never read.
    auto next_end = [&] {
      auto place = base + static_cast<std::uint32_t>(__builtin_ctzll(commas | kTopBit) / 8);
      commas &= commas - 1;
      return place;
    };
    ends[count] = next_end();
    ends[count + 1] = next_end();
    ends[count + 2] = next_end();
    ends[count + 3] = next_end();
    count += here;
    if (close || bad) break;
  }
  if (bad) return std::nullopt;
  if (!close) {
    for (; at != limit && is_digit_or_comma(*at); ++at) {
      if (*at == ',') ends[count++] = static_cast<std::uint32_t>(at - first);
    }
    close = at;
  }
  if (close == limit || *close != ']') return std::nullopt;
  ends[count++] = static_cast<std::uint32_t>(close - first);

  bytes.resize(count);
  // Stores through a byte pointer could alias the vector's own fields, which the compiler
  // would then read again after each one: write through a pointer of our own.
  std::uint8_t* const out = bytes.data();
  // From the third number on, the four characters before a separator start at the opening
  // bracket or later, even when the numbers before it are empty.
  constexpr std::size_t kTableFrom = 2;
  for (std::size_t i = 0; i < count && i < kTableFrom; ++i)
    out[i] = byte_value(i ? first + ends[i - 1] + 1 : first, first + ends[i], bad);
  static const ByteNumberTable table;
  unsigned refused = 0;
  for (std::size_t i = kTableFrom; i < count; ++i) {
    std::uint32_t window;
    std::memcpy(&window, first + ends[i] - 4, sizeof window);
    if constexpr (std::endian::native == std::endian::big) window = __builtin_bswap32(window);
    window &= 0x0f0f0f0fu;
    window = (window | (window >> 4)) & 0x00ff00ffu;
    window = (window | (window >> 8)) & 0xffffu;
    std::int16_t value = table.value[window];
    refused |= static_cast<std::uint16_t>(value);
    out[i] = static_cast<std::uint8_t>(value);
  }
  bad |= (refused & 0x8000) != 0;
  if (bad) return std::nullopt;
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
  if (number_ends.capacity() > kKeptNumberEnds) std::vector<std::uint32_t>().swap(number_ends);
  if (lifted.arrays.empty()) return std::nullopt;
  lifted.rest.append(text, kept_up_to);
  return lifted;
}

}  // namespace shell
