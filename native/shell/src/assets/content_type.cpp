/*
 * Maps a request path to a Content-Type by the extension of its last path segment. The extension
 * is compared against a fixed table without regard to ASCII case, with application/octet-stream as
 * the fallback.
 */
#include <array>
#include <string_view>
#include <utility>

#include "shell/assets.hpp"

namespace shell {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kContentTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain; charset=utf-8"},
}};

bool equals_lowercase(std::string_view text, std::string_view lowercase) {
  if (text.size() != lowercase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only A to Z are folded, by adding 32; every other byte is compared as it is.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != lowercase[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // With no '/', npos + 1 wraps to 0, so the whole path is the name.
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  // Only the last dot of the last segment counts. "/a.b/c" has no extension, and "/x/Main.JS"
  // yields "JS", which matches "js".
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // A trailing dot leaves an empty extension, which matches no table entry.
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& [known, type] : kContentTypes) {
    if (equals_lowercase(extension, known)) return type;
  }
  return "application/octet-stream";
}

}  // namespace shell
