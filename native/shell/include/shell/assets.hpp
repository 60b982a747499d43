#pragma once
// Built-in files: the table that the build embeds in the program, and how a request for one of
// them is answered. Serving never touches the file system; only the table's entries exist.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct AssetFile {
  // Absolute path with a leading "/", as in "/index.html".
  std::string path;
  // The file's bytes as one Brotli stream.
  std::string brotli;
};

struct AssetTable {
  // Sorted by path, one entry per path.
  std::vector<AssetFile> files;
  // Content-security-policy sources ('sha256-...') of every built-in script, for every page.
  std::vector<std::string> script_hashes;
  // Per HTML page path: the sources of that page's own inline scripts (possibly none).
  std::map<std::string, std::vector<std::string>, std::less<>> inline_script_hashes;

  // The entry whose path is exactly `path`, or null.
  const AssetFile* find(std::string_view path) const;
};

struct AssetResponse {
  int status = 404;
  std::string content_type;
  std::string body;
  // Sent with HTML files only.
  std::optional<std::string> content_security_policy;
};

// Answers a request for `path`, the URL's path exactly as the engine sends it (percent-encoded,
// without query or fragment).
//
// The path is percent-decoded the way the URL Standard decodes ("%" followed by two hex digits
// becomes that byte; any other "%" stays itself), then looked up exactly among the table's
// paths, "/" standing for "/index.html". No other normalisation happens: dot segments, repeated
// or back slashes, case and a query string are just characters that no entry has, so such a
// path is 404. A decoded path that is not valid UTF-8 or contains NUL is 404 as well.
//
// 200: the decompressed file with the content type of its extension; an HTML file also gets
// `policy` with the table's script hashes (the global ones, then the page's inline ones) added to
// its script-src directive, unless `policy` is empty. 404: empty body. 500: the entry's Brotli
// stream is damaged; empty body.
AssetResponse serve_asset(const AssetTable& table, std::string_view path, std::string_view policy);

// `policy` with `hashes` appended to its first script-src directive; every other byte stays as it
// was. A policy without script-src gets one at the end, starting with the sources of default-src
// that scripts fell back to, so that adding hashes only ever admits scripts. A policy with
// neither directive restricts no script and is returned as it is, and so is any policy when
// `hashes` is empty (an empty script-src would forbid every script).
std::string policy_with_script_hashes(std::string_view policy, const std::vector<std::string>& hashes);

// The content type for a path's extension (html, js, css, json, svg, png, ico, woff2, txt; text
// types with charset utf-8), application/octet-stream for any other.
std::string_view content_type_for(std::string_view path);

}  // namespace shell
