/*
 * Turns a request path into a built-in file's response. The path is reduced to a table key, the
 * key is found by binary search, and the entry's Brotli bytes are decoded into the body. An
 * unknown or refused path gets an empty 404, and an entry that will not decode gets an empty 500.
 * When a policy is given, HTML files get it extended with the table's global script hashes,
 * followed by the page's own inline ones.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brotli_decode.hpp"
#include "request_path.hpp"
#include "shell/assets.hpp"

namespace shell {
namespace {

bool is_html(std::string_view path) { return content_type_for(path).starts_with("text/html"); }

std::vector<std::string> script_hashes_for_page(const AssetTable& table, std::string_view path) {
  std::vector<std::string> hashes = table.script_hashes;
  if (auto page = table.inline_script_hashes.find(path); page != table.inline_script_hashes.end()) {
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  }
  return hashes;
}

// Error answers carry the plain-text type, no body and no policy.
AssetResponse empty_response(int status) {
  return AssetResponse{status, std::string(content_type_for(".txt")), {}, std::nullopt};
}

}  // namespace

// files must be sorted by path for lower_bound to work; anything short of an exact match yields
// null.
const AssetFile* AssetTable::find(std::string_view path) const {
  const auto it =
      std::lower_bound(files.begin(), files.end(), path,
                       [](const AssetFile& file, std::string_view wanted) { return file.path < wanted; });
  return it != files.end() && it->path == path ? &*it : nullptr;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view path, std::string_view policy) {
  const std::optional<std::string> key = assets::table_key_for(path);
  const AssetFile* file = key ? table.find(*key) : nullptr;
  if (!file) return empty_response(404);

  std::optional<std::string> body = assets::brotli_decode(file->brotli);
  if (!body) return empty_response(500);

  AssetResponse response{200, std::string(content_type_for(file->path)), std::move(*body), std::nullopt};
  if (is_html(file->path) && !policy.empty()) {
    response.content_security_policy =
        policy_with_script_hashes(policy, script_hashes_for_page(table, file->path));
  }
  return response;
}

}  // namespace shell
