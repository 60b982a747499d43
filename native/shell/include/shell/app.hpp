#pragma once
// The application as the program sees it: a builder that registers facilities, plugins,
// managed state and handlers; the built application that runs the event loop; and copyable
// handles to the application and its windows that work from any thread.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/ipc.hpp"
#include "shell/menu.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"
#include "shell/url.hpp"
#include "shell/window_entry.hpp"

namespace shell {

class AppCore;
class WindowRecord;
class AppHandle;
struct Registrations;

class WebviewWindow {
 public:
  const std::string& label() const;
  AppHandle app_handle() const;

  // The URL of the page the web view shows: its committed top-frame URL, following changes
  // inside the document. It fails only while the web view has committed no page. Any thread.
  Result<url::Url> url() const;

  // Requests of the window. From the main thread they are carried out at once; from another
  // thread they are posted to it, and the result says only whether that was possible.
  Status evaluate_script(std::string script) const;
  Status navigate(const url::Url& target) const;
  Status print() const;
  // Raises the same close request as the user's close.
  Status close() const;
  Status set_fullscreen(bool on) const;
  Status minimize() const;
  Status maximize() const;

  // Main thread only.
  Result<bool> is_focused() const;
  Result<bool> is_fullscreen() const;
  Result<WindowState> state() const;
  Status apply_state(const WindowState& state) const;

  // Made by the shell; AppCore and WindowRecord are its own.
  WebviewWindow(std::shared_ptr<AppCore> core, std::shared_ptr<WindowRecord> record);

 private:
  Status request(std::function<Status(NativeWindow&)> action) const;

  std::shared_ptr<AppCore> core_;
  std::shared_ptr<WindowRecord> record_;
};

// A value registered by type; the registry holds one per type.
template <class T>
using State = std::shared_ptr<T>;

class AppHandle {
 public:
  std::optional<WebviewWindow> get_webview_window(const std::string& label) const;
  // A snapshot of the windows that have a web view, in no particular order.
  std::vector<WebviewWindow> webview_windows() const;

  // Raises an exit request with this code (from any thread); the loop ends unless a handler
  // holds it back.
  Status exit(int code) const;
  // Runs `work` on the main thread. The closure is destroyed in every case.
  Status run_on_main_thread(OnceFunction<void()> work) const;

  Runtime& runtime() const;
  const Context& context() const;

  // The managed value of type T, or none when no value of that type was registered.
  template <class T>
  State<T> state() const {
    return std::static_pointer_cast<T>(find_state(typeid(T)));
  }

  // The facilities' operations.
  Status open_url(const std::string& url) const;
  void show_message(const std::string& title, const std::string& text) const;
  Result<std::optional<std::string>> save_file_dialog(const std::string& suggested_name) const;

  // The system's monitors and whether it places windows itself (then positions are moot).
  std::vector<Rect> monitor_work_areas() const;
  bool system_places_windows() const;

  // Installs the application menu, the menu of every window made later. Returns the menu it
  // replaced.
  Result<std::optional<Menu>> set_menu(Menu menu) const;

  // Made by the shell.
  explicit AppHandle(std::shared_ptr<AppCore> core);

 private:
  friend class WindowBuilder;
  std::shared_ptr<void> find_state(std::type_index type) const;

  std::shared_ptr<AppCore> core_;
};

// One command call as a handler receives it.
struct Invoke {
  std::string command;
  WebviewWindow window;
  Payload payload;
  Responder responder;
};

struct CloseRequest {
  bool prevented = false;
  void prevent_close() { prevented = true; }
};

enum class WindowEventKind { close_requested, destroyed };
struct WindowEvent {
  WindowEventKind kind;
  CloseRequest* close = nullptr;  // set for close_requested
};

enum class RunEventKind { ready, exit_requested, exit };
struct RunEvent {
  RunEventKind kind;
  std::optional<int> code;  // of an exit request
  bool exit_prevented = false;
  void prevent_exit() { exit_prevented = true; }
};

struct MenuEvent {
  std::string id;
};

using CommandHandler = std::function<bool(Invoke&&)>;
using WindowEventHandler = std::function<void(const WebviewWindow&, WindowEvent&)>;
using MenuEventHandler = std::function<void(const AppHandle&, const MenuEvent&)>;
using RunEventHandler = std::function<void(const AppHandle&, RunEvent&)>;
using PageLoadHook = std::function<void(const WebviewWindow&, PageLoad, const url::Url& url)>;
using NavigationHook = std::function<bool(const url::Url&)>;
using NewWindowHook = std::function<NewWindowResponse(const url::Url&)>;

// A named set of commands with optional hooks. Facilities of the shell are plugins too.
struct Plugin {
  std::string name;
  // Handles "plugin:<name>|<command>"; false leaves the call unhandled.
  std::function<bool(Invoke&&)> dispatch;
  std::function<Status(const AppHandle&)> setup;
  // Put into every page after the global page scripts, in registration order.
  std::optional<std::string> page_script;
  std::function<void(const AppHandle&, RunEvent&)> on_run_event;
  // Called once a window exists and before it is first shown.
  std::function<void(const WebviewWindow&)> on_window_created;
  std::function<void(const WebviewWindow&, WindowEvent&)> on_window_event;
};

class App;
using SetupHook = std::function<Status(App&)>;

class Builder {
 public:
  Builder();
  Builder& plugin(Plugin plugin);
  // Registers a managed value; a second value of the same type makes build() fail.
  template <class T>
  Builder& manage(T value) {
    return manage_value(typeid(T), std::make_shared<T>(std::move(value)));
  }
  // The same for a value made in place, for state that cannot move (a mutex, atomics).
  template <class T>
  Builder& manage() {
    return manage_value(typeid(T), std::make_shared<T>());
  }
  Builder& invoke_handler(CommandHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& on_menu_event(MenuEventHandler handler);
  Builder& setup(SetupHook hook);

  // The registered plugins' names, in order.
  std::vector<std::string> plugin_names() const;

  Result<App> build(Context context, std::unique_ptr<Backend> backend);

 private:
  Builder& manage_value(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<Registrations> registrations_;
  std::optional<std::string> failure_;
};

class App {
 public:
  AppHandle handle() const;
  // Runs the event loop on this thread and ends the process with the loop's exit code.
  [[noreturn]] void run(RunEventHandler handler);
  // Runs the event loop and returns its exit code, leaving the process alone.
  int run_until_exit(RunEventHandler handler);

  // Made by the shell. The App that build() returns owns the application. Destroying it, on
  // the main thread that built it, releases every window, its hooks and the platform's objects
  // there; handles that other threads still hold keep only the neutral rest alive, so the last
  // of them may go on any thread.
  explicit App(std::shared_ptr<AppCore> core, bool owner = false);
  App(App&& other) noexcept;
  App& operator=(App&& other) noexcept;
  ~App();

 private:
  std::shared_ptr<AppCore> core_;
  bool owner_ = false;
};

// Creates a window from a window entry, with its hooks. Main thread.
class WindowBuilder {
 public:
  WindowBuilder(const AppHandle& app, WindowEntry entry);
  WindowBuilder& on_page_load(PageLoadHook hook);
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  Result<WebviewWindow> build();

 private:
  AppHandle app_;
  WindowEntry entry_;
  PageLoadHook page_load_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
};

}  // namespace shell
