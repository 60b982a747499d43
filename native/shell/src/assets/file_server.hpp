#pragma once
// Serves the built-in files under the private scheme, with the content security policy that
// the configuration gives the built-in pages.

#include <memory>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/backend.hpp"
#include "shell/context.hpp"

namespace shell {

class FileServer {
 public:
  FileServer(std::shared_ptr<const AssetTable> assets, SecurityConfig security);

  // One built-in file by its URL path, as the engine requests it.
  FileResponse serve(std::string_view path) const;

 private:
  std::shared_ptr<const AssetTable> assets_;
  SecurityConfig security_;
};

}  // namespace shell
