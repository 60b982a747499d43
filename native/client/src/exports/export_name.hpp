#pragma once

#include <string_view>

namespace quenlix {

// Whether the page may suggest `name` as the saved file's name: 1 to 240 bytes of UTF-8, no
// control code point (C0, DEL, C1), none of the characters that Windows forbids in file names,
// and no final dot or space. Nothing is trimmed or normalised.
bool is_valid_export_name(std::string_view name);

}  // namespace quenlix
