/*
 * Implements three parts. Builder gathers plugins, managed values and handlers into a shared
 * Registrations. build validates the context, moves those registrations into a new AppCore,
 * initialises the backend and then runs each plugin's setup, returning an owning App. App runs the
 * event loop and, when it owns the core, releases the core's main-thread parts on destruction.
 * WindowBuilder makes a window on the main thread, attaches its native half and menu, registers it
 * with the core, and then tells plugins about it.
 */
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app_core.hpp"
#include "shell/local_origin.hpp"
#include "window_record.hpp"

namespace shell {

Builder::Builder() : registrations_(std::make_shared<Registrations>()) {}

Builder& Builder::plugin(Plugin plugin) {
  registrations_->plugins.push_back(std::move(plugin));
  return *this;
}

// A duplicate type keeps the first value. Only the first such failure is remembered, and build
// reports it.
Builder& Builder::manage_value(std::type_index type, std::shared_ptr<void> value) {
  if (!registrations_->states.emplace(type, std::move(value)).second && !failure_) {
    failure_ = std::string("a managed value of type ") + type.name() + " is registered twice";
  }
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  registrations_->command_handler = std::move(handler);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  registrations_->window_handlers.push_back(std::move(handler));
  return *this;
}

Builder& Builder::on_menu_event(MenuEventHandler handler) {
  registrations_->menu_handlers.push_back(std::move(handler));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  registrations_->setup_hook = std::move(hook);
  return *this;
}

std::vector<std::string> Builder::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& plugin : registrations_->plugins) names.push_back(plugin.name);
  return names;
}

// An earlier registration failure, a missing authority or missing assets all return before a core
// exists. *registrations_ is moved into the core, leaving the builder's copy moved-from.
Result<App> Builder::build(Context context, std::unique_ptr<Backend> backend) {
  if (failure_) return make_error(*failure_);
  if (!context.authority) return make_error("the configuration has no access authority");
  if (!context.assets) return make_error("the configuration has no built-in files");
  auto core = std::make_shared<AppCore>(std::move(*registrations_), std::move(context), std::move(backend));
  const Context& built = core->context();

  BackendSettings settings;
  settings.app_id = built.config.identity.identifier;
  settings.scheme = kLocalScheme;
  // The file callback holds only a weak pointer, because the backend lives inside the core and a
  // strong pointer would keep the core alive from within. Once the core is gone the callback
  // returns an empty FileResponse.
  std::weak_ptr<AppCore> weak = core;
  settings.serve_file = [weak](std::string_view path) {
    auto alive = weak.lock();
    return alive ? alive->serve_file(path) : FileResponse{};
  };
  // The core's page scripts are included only when global_page_api is set. Plugin scripts are
  // appended after them in plugin order either way.
  if (built.config.security.global_page_api) settings.page_scripts = built.page_scripts;
  for (const auto& plugin : core->plugins()) {
    if (plugin.page_script) settings.page_scripts.push_back(*plugin.page_script);
  }
  if (built.default_icon) settings.default_icon = built.default_icon->images;

  // Backend init comes before plugin setup, so plugins can use the backend through the handle. The
  // first plugin that fails stops the build, and the plugins after it are not set up.
  if (auto status = core->backend().init(settings); !status) return status.error();
  auto app_handle = core->handle();
  for (const auto& plugin : core->plugins()) {
    if (!plugin.setup) continue;
    if (auto status = plugin.setup(app_handle); !status) {
      return make_error("plugin " + plugin.name + " failed to initialise: " + status.error().message);
    }
  }
  // true marks this App as the owner that releases the core's main-thread parts when it is
  // destroyed.
  return App(std::move(core), true);
}

App::App(std::shared_ptr<AppCore> core, bool owner) : core_(std::move(core)), owner_(owner) {}

// The moved-from App gives up ownership, so only one App ever releases the core's parts.
App::App(App&& other) noexcept : core_(std::move(other.core_)), owner_(std::exchange(other.owner_, false)) {}

// Swapping hands this App's previous core and ownership to other, which releases them when it is
// destroyed.
App& App::operator=(App&& other) noexcept {
  std::swap(core_, other.core_);
  std::swap(owner_, other.owner_);
  return *this;
}

// Only the owning App releases windows and platform objects. Handles and jobs may keep the core
// itself alive after this point, but without its native parts.
App::~App() {
  if (owner_ && core_) core_->release_main_thread_parts();
}

AppHandle App::handle() const { return core_->handle(); }

// backend().run blocks until the loop ends and returns its code. The exit event is then sent to
// plugins and the handler before the code is returned.
int App::run_until_exit(RunEventHandler handler) {
  core_->set_run_handler(std::move(handler));
  int code = core_->backend().run(*core_);
  RunEvent exit{RunEventKind::exit, code};
  core_->emit_run_event(exit);
  return code;
}

// std::_Exit skips static destructors, atexit handlers and this App's destructor, so the standard
// streams are flushed by hand first.
void App::run(RunEventHandler handler) {
  int code = run_until_exit(std::move(handler));
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

WindowBuilder::WindowBuilder(const AppHandle& app, WindowEntry entry) : app_(app), entry_(std::move(entry)) {}

WindowBuilder& WindowBuilder::on_page_load(PageLoadHook hook) {
  page_load_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  navigation_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowHook hook) {
  new_window_ = std::move(hook);
  return *this;
}

// Must run on the main thread, and labels must be unique. The hooks are moved into the record. A
// menu failure returns before add_window, leaving the window out of the core's list, while a show
// failure comes after it and leaves the window listed. Plugins see each new window before it is
// shown.
Result<WebviewWindow> WindowBuilder::build() {
  auto& core = app_.core_;
  if (!core->backend().on_main_thread()) return make_error("windows are made on the main thread");
  if (app_.get_webview_window(entry_.label))
    return make_error("a window labelled " + entry_.label + " exists");

  auto record = std::make_shared<WindowRecord>(core, entry_.label);
  record->page_load = std::move(page_load_);
  record->navigation = std::move(navigation_);
  record->new_window = std::move(new_window_);

  WindowSpec spec{entry_, core->start_url(entry_.start_page), true};
  auto native = core->backend().create_window(spec, *record);
  if (!native) return native.error();
  record->attach(std::move(*native));
  if (core->menu()) {
    if (auto status = record->native()->set_menu(*core->menu()); !status) return status.error();
  }
  core->add_window(record);

  WebviewWindow window(core, record);
  for (const auto& plugin : core->plugins()) {
    if (plugin.on_window_created) plugin.on_window_created(window);
  }
  if (entry_.visible) {
    if (auto status = record->native()->show(); !status) return status.error();
  }
  return window;
}

}  // namespace shell
