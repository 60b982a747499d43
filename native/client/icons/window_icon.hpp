#pragma once

#include <cstdint>
#include <vector>

namespace quenlix {

// The PNG images of the default window icon, smallest first; empty when none were built in.
std::vector<std::vector<std::uint8_t>> window_icon_images();

}  // namespace quenlix
