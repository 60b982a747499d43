#pragma once
// The file name a download suggests in the save dialog. The engine takes it from the page
// (a download attribute, a Content-Disposition header, the URL), so it is cleaned first.

#include <string>
#include <string_view>

namespace shell::gtk {

inline constexpr std::size_t kMaxSuggestedNameBytes = 200;
inline constexpr const char* kFallbackDownloadName = "download";

// A name with no path separators, control or direction-changing characters, no leading dots
// (which would hide the file) or surrounding spaces, valid UTF-8 of at most
// kMaxSuggestedNameBytes bytes, cut before its extension so that the extension stays.
std::string suggested_download_name(std::string_view suggested);

}  // namespace shell::gtk
