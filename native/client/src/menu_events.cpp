/*
 * Maps each custom menu item's id to an action on one web view window: history navigation, a
 * guarded reload, printing, opening the page in the system browser, fullscreen toggling, or undo
 * and redo inside the page. The target is the first focused window, otherwise window main, and
 * nothing happens when neither is found. Ids that match no branch have no effect.
 */
#include "menu_events.hpp"

#include "config.hpp"
#include "leave_request.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

// A focus query that fails counts as not focused, so that window is skipped and the search goes
// on.
std::optional<shell::WebviewWindow> target_window(const shell::AppHandle& app) {
  for (const auto& window : app.webview_windows()) {
    auto focused = window.is_focused();
    if (focused && *focused) return window;
  }
  return app.get_webview_window(kMainWindowLabel);
}

void open_in_browser(const shell::AppHandle& app, const shell::WebviewWindow& window) {
  auto page = window.url();
  // Only workspace URLs go to the system browser; a URL that cannot be read or fails the check
  // opens nothing, and open_url's result is ignored.
  if (page && is_workspace_url(*page)) (void)app.open_url(page->href());
}

void toggle_fullscreen(const shell::WebviewWindow& window) {
  auto fullscreen = window.is_fullscreen();
  if (fullscreen) (void)window.set_fullscreen(!*fullscreen);
}

}  // namespace

// Every failure here is dropped: the menu stays usable and reports nothing.
void handle_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event) {
  auto window = target_window(app);
  if (!window) return;
  const auto& id = event.id;
  if (id == "back") {
    (void)window->evaluate_script("window.history.back()");
  } else if (id == "forward") {
    (void)window->evaluate_script("window.history.forward()");
  } else if (id == "reload") {
    // A workspace page is asked first; its confirmation carries out the reload.
    if (!request_native_leave(*window, LeaveKind::reload))
      (void)window->evaluate_script("window.location.reload()");
  } else if (id == "print") {
    (void)window->print();
  } else if (id == "browser") {
    open_in_browser(app, *window);
  } else if (id == "fullscreen") {
    toggle_fullscreen(*window);
  } else if (id == "undo-typing") {
    (void)window->evaluate_script("document.execCommand('undo')");
  } else if (id == "redo-typing") {
    (void)window->evaluate_script("document.execCommand('redo')");
  }
}

}  // namespace quenlix
