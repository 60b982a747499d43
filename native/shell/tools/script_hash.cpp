/*
 * Turns script text into a content-security-policy hash source. with_lf_line_ends first drops each
 * CR that precedes an LF, then GLib computes a SHA-256 digest, which is Base64-encoded and quoted.
 */
#include "script_hash.hpp"

#include <glib.h>

#include <array>
#include <memory>

namespace embed {
namespace {

std::string with_lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone CR is kept; only the CR of a CR LF pair is removed.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string script_hash(std::string_view script) {
  const std::string text = with_lf_line_ends(script);
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                  &g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()),
                    static_cast<gssize>(text.size()));
  std::array<guint8, 32> digest{};
  // digest_size goes in as the buffer's capacity and comes back as the bytes written, 32 for
  // SHA-256.
  gsize digest_size = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &digest_size);
  // g_base64_encode returns a newly allocated string, which g_free releases through the unique_ptr
  // once the result is copied.
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest.data(), digest_size), &g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

}  // namespace embed
