/*
 * Cleans a download name that a page suggests, in three passes. The first keeps only the visible
 * characters after the last slash or backslash. The second trims leading dots and whitespace and
 * trailing whitespace. The third cuts an overlong name to kMaxSuggestedNameBytes on a character
 * boundary, keeping a short extension; an empty result becomes kFallbackDownloadName.
 */
#include "download_name.hpp"

#include <glib.h>

namespace shell::gtk {
namespace {

// Controls, and the invisible format characters that reorder or hide what the user reads
// (right-to-left overrides make "txt.exe" look like "exe.txt").
bool is_hidden_character(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_SURROGATE:
      return true;
    default:
      return false;
  }
}

std::string visible_last_segment(std::string_view suggested) {
  // Invalid bytes become U+FFFD first, so the walk below always steps over whole characters.
  g_autofree gchar* valid = g_utf8_make_valid(suggested.data(), static_cast<gssize>(suggested.size()));
  std::string segment;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Each separator drops everything gathered so far: "../a/b.txt" yields "b.txt", and "folder/"
    // yields an empty name.
    if (c == '/' || c == '\\') {
      segment.clear();
    } else if (!is_hidden_character(c)) {
      segment.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
  }
  return segment;
}

std::string trimmed(const std::string& name) {
  std::size_t begin = 0;
  while (begin < name.size() && (name[begin] == '.' || g_ascii_isspace(name[begin]))) ++begin;
  std::size_t end = name.size();
  while (end > begin && g_ascii_isspace(name[end - 1])) --end;
  return name.substr(begin, end - begin);
}

// The longest prefix of `text` within `bytes` that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shortened(const std::string& name) {
  if (name.size() <= kMaxSuggestedNameBytes) return name;
  constexpr std::size_t kMaxKeptExtension = 20;
  std::size_t dot = name.rfind('.');
  std::string_view extension;
  // An extension is kept only when it is at most 20 bytes with its dot and the dot is not the
  // first character; otherwise the whole name is cut as stem.
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension) {
    extension = std::string_view(name).substr(dot);
  }
  std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  std::string out(utf8_prefix(stem, kMaxSuggestedNameBytes - extension.size()));
  // Trimmed again because the cut can leave the stem ending in spaces.
  return trimmed(out) + std::string(extension);
}

}  // namespace

std::string suggested_download_name(std::string_view suggested) {
  std::string name = shortened(trimmed(visible_last_segment(suggested)));
  return name.empty() ? kFallbackDownloadName : name;
}

}  // namespace shell::gtk
