#pragma once
// The neutral half of the application: registrations, the window registry, the event-loop
// contract and the command channel. Internal to the shell.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/app.hpp"
#include "shell/fatal.hpp"

namespace shell {

class WindowRecord;

class AppCore final : public AppEvents, public std::enable_shared_from_this<AppCore> {
 public:
  // Registrations, made before build.
  std::vector<Plugin> plugins;
  std::map<std::type_index, std::shared_ptr<void>> states;
  CommandHandler command_handler;
  std::vector<WindowEventHandler> window_handlers;
  std::vector<MenuEventHandler> menu_handlers;
  SetupHook setup_hook;

  // Set by build.
  Context context;
  std::unique_ptr<Backend> backend;
  Runtime runtime;
  RunEventHandler run_handler;
  std::optional<Menu> menu;

  AppHandle handle() { return AppHandle(shared_from_this()); }

  void on_ready() override;
  void on_menu_item(const std::string& id) override;
  void on_quit_item() override;
  WindowObserver& on_popup_window(std::unique_ptr<NativeWindow> window) override;

  // Main thread: raise an exit request; the loop ends unless a handler holds it back.
  void request_exit(std::optional<int> code);
  void emit_run_event(RunEvent& event);
  void emit_window_event(const WebviewWindow& window, WindowEvent& event);

  void add_window(std::shared_ptr<WindowRecord> record);
  void remove_window(const WindowRecord& record);
  std::vector<std::shared_ptr<WindowRecord>> windows_snapshot() const;
  std::string next_popup_label();

  // The command channel: identify the caller, check its grants, route the call.
  void handle_bridge_call(const std::shared_ptr<WindowRecord>& record, BridgeCall call);
  // Whether a page is on the shell's own origin for built-in files.
  bool is_local(const url::Url& page) const;
  FileResponse serve_file(std::string_view path) const;
  std::string start_url(const std::string& start_page) const;

  // The private scheme of the built-in files: "<scheme>://localhost/".
  static constexpr const char* scheme = "app";

 private:
  mutable std::mutex windows_mutex_;
  std::vector<std::shared_ptr<WindowRecord>> windows_;
  std::atomic<unsigned> popup_count_{0};
};

}  // namespace shell
