#pragma once
// The arrays of a JSON text that hold nothing but integers from 0 to 255, written as a page's
// JSON.stringify writes them ("[0,17,255]": plain digits, no sign, fraction, exponent or space),
// taken out of the text in one pass. A file chunk is tens of thousands of such numbers, and
// every reader that makes one JSON value per number spends most of its time on those values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/ipc.hpp"

namespace shell {

struct LiftedByteArrays {
  // The text with each lifted array written as "[]".
  std::string rest;
  // Each lifted array with its place among all arrays of the text, counted from 0 in the order
  // in which they open; in that order.
  std::vector<std::pair<std::size_t, Bytes>> arrays;
};

// None when the text holds no such array. Correct for JSON text only; for any other text the
// rest is no JSON either.
std::optional<LiftedByteArrays> lift_byte_arrays(std::string_view text);

}  // namespace shell
