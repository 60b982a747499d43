#pragma once
// The neutral half of the application: the window registry, the event fan-out and the
// event-loop contract, over the registrations that the builder made. Internal to the shell.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "../assets/file_server.hpp"
#include "../ipc/command_channel.hpp"
#include "registrations.hpp"
#include "shell/app.hpp"
#include "shell/fatal.hpp"

namespace shell {

class WindowRecord;

class AppCore final : public AppEvents, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(Registrations registrations, Context context, std::unique_ptr<Backend> backend);

  AppHandle handle() { return AppHandle(shared_from_this()); }
  Backend& backend() const { return *backend_; }
  Runtime& runtime() { return runtime_; }
  const Context& context() const { return context_; }
  const std::vector<Plugin>& plugins() const { return registrations_.plugins; }
  // The managed value of `type`, or null.
  std::shared_ptr<void> find_state(std::type_index type) const;

  // The application menu, which every window made later gets.
  const std::optional<Menu>& menu() const { return menu_; }
  std::optional<Menu> replace_menu(Menu menu);
  void set_run_handler(RunEventHandler handler) { run_handler_ = std::move(handler); }

  void on_ready() override;
  void on_menu_item(const std::string& id) override;
  void on_quit_item() override;

  // Main thread: raise an exit request; the loop ends unless a handler holds it back.
  void request_exit(std::optional<int> code);
  void emit_run_event(RunEvent& event);
  void emit_window_event(const WebviewWindow& window, WindowEvent& event);

  void add_window(std::shared_ptr<WindowRecord> record);
  void remove_window(const WindowRecord& record);
  std::vector<std::shared_ptr<WindowRecord>> windows_snapshot() const;
  // Main thread, once the loop is over: drops every window with its native half and hooks
  // (which may hold handles to this core) and the backend's platform objects.
  void release_main_thread_parts();

  void handle_bridge_call(const std::shared_ptr<WindowRecord>& record, BridgeCall call);
  FileResponse serve_file(std::string_view path) const { return files_.serve(path); }
  std::string start_url(const std::string& start_page) const;

 private:
  Registrations registrations_;
  Context context_;
  CommandChannel channel_;
  FileServer files_;
  std::unique_ptr<Backend> backend_;
  Runtime runtime_;
  RunEventHandler run_handler_;
  std::optional<Menu> menu_;

  mutable std::mutex windows_mutex_;
  std::vector<std::shared_ptr<WindowRecord>> windows_;
};

}  // namespace shell
