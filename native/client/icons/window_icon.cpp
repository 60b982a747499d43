/*
 * Copies each built-in icon PNG into a byte vector of its own, in the order the built-in list
 * gives them.
 */
#include "window_icon.hpp"

#include "quenlix_window_icon_pngs.hpp"

namespace quenlix {

std::vector<std::vector<std::uint8_t>> window_icon_images() {
  std::vector<std::vector<std::uint8_t>> images;
  for (const auto png : quenlix_window_icon_pngs()) {
    images.emplace_back(png.begin(), png.end());
  }
  return images;
}

}  // namespace quenlix
