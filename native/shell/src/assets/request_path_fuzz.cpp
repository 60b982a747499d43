// libFuzzer target: any bytes as the path of a request for a built-in file. The table key must
// be what a plain reference percent-decoder gives, refused exactly when GLib's UTF-8 validator
// refuses it; and a file is served exactly when its key is in the table, with its own bytes.

#include <brotli/encode.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "request_path.hpp"
#include "shell/assets.hpp"

namespace {

std::string reference_decode(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && g_ascii_isxdigit(path[i + 1]) &&
        g_ascii_isxdigit(path[i + 2])) {
      out += static_cast<char>(g_ascii_xdigit_value(path[i + 1]) * 16 + g_ascii_xdigit_value(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string compressed(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// The content of every entry is its own path.
const shell::AssetTable& table() {
  static const shell::AssetTable files = [] {
    shell::AssetTable t;
    for (const char* path :
         {"/a b.txt", "/caf\xc3\xa9.txt", "/index.html", "/pages/inline.html", "/x%41.js"}) {
      t.files.push_back({path, compressed(path)});
    }
    return t;
  }();
  return files;
}

[[noreturn]] void fail(const char* what, std::string_view path) {
  std::fprintf(stderr, "request_path_fuzz: %s\n  path: %.*s\n", what, static_cast<int>(path.size()),
               path.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto key = shell::assets::table_key_for(path);
  auto decoded = reference_decode(path);
  const bool valid = g_utf8_validate_len(decoded.data(), decoded.size(), nullptr);
  if (key.has_value() != valid)
    fail(valid ? "a valid path was refused" : "an invalid path was accepted", path);
  if (decoded == "/") decoded = "/index.html";
  if (key && *key != decoded) fail("the key differs from the decoded path", path);

  const auto response = shell::serve_asset(table(), path, "default-src 'self'");
  bool listed = false;
  for (const auto& file : table().files) listed = listed || (key && file.path == *key);
  if (listed != (response.status == 200)) fail("served exactly when listed: no", path);
  if (listed && response.body != *key) fail("served another file's bytes", path);
  if (!listed && (response.status != 404 || !response.body.empty()))
    fail("an unlisted path got an answer", path);
  return 0;
}
