// The program exactly as `run` assembles it, with one grant added: the file transfer's four
// commands for the workspace page in window main. The shipped grants admit no page to them, so
// only this app lets a real page drive the transfer and the save dialog.

#include <memory>
#include <stdexcept>

#include "assembly.hpp"
#include "context.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/acl.hpp"
#include "shell/fatal.hpp"
#include "shell/gtk_backend.hpp"
#include "url_policy.hpp"

namespace {

template <class T>
T checked(shell::Result<T> result) {
  if (!result) throw std::runtime_error(result.error().message);
  return std::move(*result);
}

std::shared_ptr<const shell::acl::Authority> with_export_grant(const shell::acl::Authority& shipped) {
  auto grants = shipped.grants();
  shell::acl::Grant grant{shell::acl::Remote{checked(shell::acl::UrlPattern::parse(
                              std::string("https://:@") + quenlix::workspace_host() + "/*"))},
                          {checked(shell::acl::Glob::parse("main"))},
                          {},
                          std::nullopt};
  for (const char* command : {"export_begin", "export_chunk", "export_finish", "export_cancel"}) {
    grants.allowed_commands[command].push_back(grant);
  }
  return std::make_shared<const shell::acl::Authority>(shipped.manifests(), std::move(grants));
}

}  // namespace

int main() {
  auto builder = quenlix::assemble();
  auto files =
      std::shared_ptr<const shell::AssetTable>(&quenlix::launcher_files(), [](const shell::AssetTable*) {});
  auto context = quenlix::build_context(files);
  context.authority = with_export_grant(*context.authority);
  auto app = builder.build(std::move(context), shell::make_gtk_backend());
  if (!app) shell::fatal_exit("the export test app could not start: " + app.error().message);
  app->run({});
}
