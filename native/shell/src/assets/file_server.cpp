/*
 * Answers the engine's requests for built-in files from the shared asset table and attaches the
 * configured content security policy to HTML pages.
 */
#include "file_server.hpp"

#include <utility>

namespace shell {

FileServer::FileServer(std::shared_ptr<const AssetTable> assets, SecurityConfig security)
    : assets_(std::move(assets)), security_(std::move(security)) {}

FileResponse FileServer::serve(std::string_view path) const {
  const auto& policy = security_.content_security_policy;
  // serve_asset receives the configured policy only when the shell may change it; otherwise it
  // gets an empty one.
  auto served = serve_asset(*assets_, path, security_.shell_may_change_policy ? policy : std::string());
  // The body is copied into a new Bytes buffer for the response.
  FileResponse response{served.status, std::move(served.content_type),
                        Bytes(served.body.begin(), served.body.end()),
                        std::move(served.content_security_policy)};
  // Without the right to change it the policy still goes with every page, unchanged.
  if (!security_.shell_may_change_policy && response.status == 200 && !policy.empty() &&
      response.content_type.starts_with("text/html")) {
    // Only successful HTML responses get it; other types and error statuses keep what serve_asset
    // returned.
    response.content_security_policy = policy;
  }
  return response;
}

}  // namespace shell
