/*
 * Checks the built-in window icons by reading each image's PNG header bytes directly. It checks
 * the eight-byte signature, then the type, width and height of the IHDR chunk. The six images must
 * be square with sides 16, 24, 32, 48, 64 and 256, in that order.
 */
#include "window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, then the IHDR chunk: length (4), type (4), width (4), height (4).
constexpr std::size_t kIhdrTypeAt = 12;
constexpr std::size_t kWidthAt = 16;
constexpr std::size_t kHeightAt = 20;
constexpr std::size_t kIhdrEnd = 24;

// Reads four bytes as one big-endian unsigned value, the way PNG stores IHDR fields; for example,
// bytes 00 00 01 00 give 256. The caller must have checked that at + 4 is within the size.
std::uint32_t big_endian_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

TEST(WindowIcon, IsSixSquarePngsSmallestFirst) {
  constexpr std::array<std::uint32_t, 6> kSizes{16, 24, 32, 48, 64, 256};
  const auto images = quenlix::window_icon_images();
  ASSERT_EQ(images.size(), kSizes.size());
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    const auto& png = images[i];
    // Asserts the size first, because each read below reaches up to byte 23 and kIhdrEnd is 24.
    ASSERT_GE(png.size(), kIhdrEnd);
    EXPECT_TRUE(std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin()));
    EXPECT_EQ(std::string(png.begin() + kIhdrTypeAt, png.begin() + kWidthAt), "IHDR");
    EXPECT_EQ(big_endian_at(png, kWidthAt), kSizes[i]);
    EXPECT_EQ(big_endian_at(png, kHeightAt), kSizes[i]);
  }
}

}  // namespace
