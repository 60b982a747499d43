/*
 * Provides the program's fixed configuration: a content security policy joined from directive
 * strings, and the settings of window main. app_config combines these with identity, capabilities,
 * the front-end path and the bundle icons into one shell Config.
 */
#include "config.hpp"

#include <numeric>
#include <vector>

namespace quenlix {

std::string content_security_policy() {
  // A built-in page may reach the command bridge and nothing else, not even its own origin.
  const std::vector<std::string> directives = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self'",
      "img-src 'self' data:",
      "connect-src ipc: http://ipc.localhost",
      "object-src 'none'",
      "base-uri 'none'",
      "frame-ancestors 'none'",
  };
  // Joins the directives with "; " starting from the first one, so no separator leads. For
  // example, the first two give "default-src 'self'; script-src 'self'".
  return std::accumulate(
      std::next(directives.begin()), directives.end(), directives.front(),
      [](std::string policy, const std::string& directive) { return policy + "; " + directive; });
}

shell::WindowEntry main_window_entry() {
  shell::WindowEntry entry;
  entry.label = kMainWindowLabel;
  entry.create_at_start = false;  // setup_app makes it, with its hooks
  // A path relative to the front-end files; the built-in file table lists /index.html.
  entry.start_page = "index.html";
  entry.title = kProductName;
  entry.width = 1380;
  entry.height = 900;
  entry.min_width = 375;
  entry.min_height = 640;
  entry.center = false;
  entry.resizable = true;
  entry.maximizable = true;
  entry.minimizable = true;
  entry.closable = true;
  entry.fullscreen = false;
  entry.maximized = false;
  entry.visible = true;
  entry.focus = true;
  entry.focusable = true;
  entry.decorations = true;
  entry.transparent = false;
  entry.shadow = true;
  entry.always_on_top = false;
  entry.always_on_bottom = false;
  entry.visible_on_all_workspaces = false;
  entry.content_protected = false;
  entry.skip_taskbar = false;
  entry.serve_over_https = false;
  entry.drag_drop_handler = false;
  entry.incognito = false;
  entry.zoom_hotkeys = false;
  entry.browser_extensions = false;
  entry.javascript = true;
  entry.autofill = true;
  return entry;
}

shell::Config app_config() {
  shell::Config config;
  // The same version string is parsed again by package_info in the context code.
  config.identity = {kProductName, "0.1.0", kAppIdentifier, std::nullopt};
  config.windows = {main_window_entry()};
  config.security.content_security_policy = content_security_policy();
  config.security.development_content_security_policy = std::nullopt;
  config.security.shell_may_change_policy = true;
  config.security.freeze_prototype = false;
  // These three capability names decide which grants build_context asks quenlix_grants for.
  config.security.capabilities = {"launcher", "mobile-output", "desktop-lifecycle"};
  config.security.global_page_api = true;
  config.frontend_dist = "../launcher";
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.bundle.fixed_web_runtime = std::nullopt;
  config.plugins = shell::Json::object();
  return config;
}

}  // namespace quenlix
