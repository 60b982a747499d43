/*
 * Runs as the setup hook: removes stale exports, installs the menu, then creates window main from
 * the first configured window entry with its page-load, navigation and new-window hooks. Any
 * failure comes back as a Status, while an empty window list ends the process.
 */
#include "setup.hpp"

#include "exports/export_commands.hpp"
#include "exports/stale_exports.hpp"
#include "menu.hpp"
#include "shell/fatal.hpp"
#include "url_policy.hpp"

namespace quenlix {

shell::Status setup_app(shell::App& app) {
  auto handle = app.handle();
  remove_stale_exports(handle);

  auto menu = build_menu();
  if (!menu) return menu.error();
  if (auto installed = handle.set_menu(std::move(*menu)); !installed) return installed.error();

  // Each of the two hooks captures its own copy of the handle by value.
  auto navigation_app = handle;
  auto new_window_app = handle;
  const auto& windows = handle.context().config.windows;
  if (windows.empty()) shell::fatal_exit("the configuration holds no window entry");

  auto window = shell::WindowBuilder(handle, windows.front())
                    .on_page_load([](const shell::WebviewWindow& window, shell::PageLoad event,
                                     const shell::url::Url&) { handle_page_load(window, event); })
                    .on_navigation([navigation_app](const shell::url::Url& target) {
                      return handle_navigation(navigation_app, target);
                    })
                    .on_new_window([new_window_app](const shell::url::Url& target) {
                      return handle_new_window(new_window_app, target);
                    })
                    .build();
  if (!window) return window.error();
  return {};
}

}  // namespace quenlix
