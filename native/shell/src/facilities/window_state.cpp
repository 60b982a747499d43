/*
 * Saves each window's size, position and flags to a JSON file in the application's config folder,
 * and puts them back later. The plugin restores a window when it is created, and saves every
 * window when one asks to close and when the program exits. The page can also ask for a save, a
 * restore by label or the file's name; all three commands count as harmless. Every path goes
 * through state_file, so nothing is read or written without a config folder.
 */
#include "shell/arguments.hpp"
#include "shell/facilities.hpp"
#include "window_state_store.hpp"

namespace shell::facilities {

namespace {

std::optional<std::filesystem::path> state_file(const AppHandle& app, const std::string& file_name) {
  auto folder = app_config_dir(app.context().config.identity.identifier);
  if (!folder) return std::nullopt;
  return *folder / file_name;
}

// A missing folder, file or entry leaves the window as it is, and a failed apply is ignored.
void restore(const WebviewWindow& window, const std::string& file_name) {
  auto app = window.app_handle();
  auto file = state_file(app, file_name);
  if (!file) return;
  auto saved = read_window_states(*file);
  auto entry = saved.find(window.label());
  if (entry == saved.end()) return;
  (void)window.apply_state(
      restorable_state(entry->second, app.monitor_work_areas(), app.system_places_windows()));
}

// Saves the windows' current states over what the file holds. A minimized window keeps its
// earlier entry: what it reports then is not a size the user chose.
Status save(const AppHandle& app, const std::string& file_name) {
  auto file = state_file(app, file_name);
  if (!file) return make_error("the application has no config folder");
  // Reading first keeps the entries of windows that are not open now, and of windows whose state
  // cannot be read.
  auto states = read_window_states(*file);
  for (const auto& window : app.webview_windows()) {
    auto state = window.state();
    if (state && !state->minimized) states[window.label()] = *state;
  }
  return write_window_states(*file, states);
}

constexpr std::string_view kPageFunctions = R"JS(    saveWindowState: () => invoke("save_window_state", {}),
    restoreState: (label) => invoke("restore_state", { label }),
    filename: () => invoke("filename", {}),
)JS";

}  // namespace

Facility window_state_facility(std::string file_name) {
  // Each command captures its own copy of the file name.
  auto save_window_state = [file_name](Invoke& call) {
    auto saved = save(call.window.app_handle(), file_name);
    saved ? call.responder.resolve(nullptr) : call.responder.reject(saved.error().message);
  };
  // Resolves even when no window has the label, and touches nothing in that case.
  auto restore_state = [file_name](Invoke& call) {
    auto label = string_argument(call, "label");
    if (!label) return call.responder.reject(label.error().message);
    auto window = call.window.app_handle().get_webview_window(*label);
    if (window) restore(*window, file_name);
    call.responder.resolve(nullptr);
  };
  auto filename = [file_name](Invoke& call) { call.responder.resolve(file_name); };
  return {.name = "window-state",
          .commands = {{"save_window_state", true, save_window_state},
                       {"restore_state", true, restore_state},
                       {"filename", true, filename}},
          .page_member = "windowState",
          .page_functions = kPageFunctions,
          .page_script = std::nullopt};
}

Plugin window_state(std::string file_name) {
  Plugin plugin = plugin_of(window_state_facility(file_name));
  plugin.on_window_created = [file_name](const WebviewWindow& window) { restore(window, file_name); };
  plugin.on_window_event = [file_name](const WebviewWindow& window, WindowEvent& event) {
    // Only close requests save; every other window event is ignored.
    if (event.kind == WindowEventKind::close_requested) (void)save(window.app_handle(), file_name);
  };
  plugin.on_run_event = [file_name](const AppHandle& app, RunEvent& event) {
    if (event.kind == RunEventKind::exit) (void)save(app, file_name);
  };
  return plugin;
}

}  // namespace shell::facilities
