/*
 * Tells whether a URL is exactly the shell's local origin, and builds URLs under that origin.
 */
#include "shell/local_origin.hpp"

namespace shell {

namespace {

// Drops the scheme and the three characters of "://" from the origin, leaving its host.
constexpr std::string_view kLocalHost = kLocalOrigin.substr(kLocalScheme.size() + 3);

}  // namespace

bool is_local_origin(const url::Url& url) {
  const auto& host = url.host();
  if (url.scheme() != kLocalScheme || !host || host->text != kLocalHost) return false;
  // A port, a user name or a password makes it a different origin; the path is not checked.
  return !url.port() && url.username().empty() && url.password().empty();
}

std::string local_url(std::string_view path) {
  std::string url(kLocalOrigin);
  url += '/';
  url += path;
  return url;
}

}  // namespace shell
