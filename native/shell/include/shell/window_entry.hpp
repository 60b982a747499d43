#pragma once
// A window's description as configured: identity, placement, frame and web view settings.
//
// Every window option of the configuration has a field here. These have no effect on this
// platform, and no backend reads them; they stay so that a configuration keeps stating them:
// `shadow`, `content_protected`, `serve_over_https`, `drag_drop_handler`, `zoom_hotkeys`,
// `browser_extensions` and `autofill`.

#include <optional>
#include <string>

namespace shell {

struct WindowEntry {
  std::string label;
  bool create_at_start = true;
  // Path of the start page relative to the built-in files' origin, or an absolute URL.
  std::string start_page = "index.html";
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::optional<int> x;
  std::optional<int> y;
  bool center = false;

  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;

  // Web view.
  bool serve_over_https = false;
  bool drag_drop_handler = false;
  bool incognito = false;
  std::optional<std::string> user_agent;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool javascript = true;
  bool autofill = true;

  bool operator==(const WindowEntry&) const = default;
};

}  // namespace shell
