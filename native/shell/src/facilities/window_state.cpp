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

void restore(const WebviewWindow& window, const std::string& file_name) {
  auto app = window.app_handle();
  auto file = state_file(app, file_name);
  if (!file) return;
  auto saved = read_window_states(*file);
  auto entry = saved.find(window.label());
  if (entry == saved.end()) return;
  (void)window.apply_state(restorable_state(entry->second, app.monitor_work_areas(), app.system_places_windows()));
}

// Saves the windows' current states over what the file holds. A minimized window keeps its
// earlier entry: what it reports then is not a size the user chose.
Status save(const AppHandle& app, const std::string& file_name) {
  auto file = state_file(app, file_name);
  if (!file) return make_error("the application has no config folder");
  auto states = read_window_states(*file);
  for (const auto& window : app.webview_windows()) {
    auto state = window.state();
    if (state && !state->minimized) states[window.label()] = *state;
  }
  return write_window_states(*file, states);
}

}  // namespace

Plugin window_state(std::string file_name) {
  Plugin plugin;
  plugin.name = "window-state";
  plugin.on_window_created = [file_name](const WebviewWindow& window) { restore(window, file_name); };
  plugin.on_window_event = [file_name](const WebviewWindow& window, WindowEvent& event) {
    if (event.kind == WindowEventKind::close_requested) (void)save(window.app_handle(), file_name);
  };
  plugin.on_run_event = [file_name](const AppHandle& app, RunEvent& event) {
    if (event.kind == RunEventKind::exit) (void)save(app, file_name);
  };
  plugin.dispatch = [file_name](Invoke&& call) {
    auto app = call.window.app_handle();
    if (call.command == "save_window_state") {
      auto saved = save(app, file_name);
      saved ? call.responder.resolve(nullptr) : call.responder.reject(saved.error().message);
      return true;
    }
    if (call.command == "restore_state") {
      auto label = string_argument(call, "label");
      if (!label) return call.responder.reject(label.error().message), true;
      auto window = app.get_webview_window(*label);
      if (window) restore(*window, file_name);
      call.responder.resolve(nullptr);
      return true;
    }
    if (call.command == "filename") {
      call.responder.resolve(file_name);
      return true;
    }
    return false;
  };
  return plugin;
}

}  // namespace shell::facilities
