/*
 * Implements the backend on GTK and WebKitGTK. init sets up GTK, creates a single web context with
 * its web-extension folder, and fills in the EngineContext that windows share; it then registers
 * the private scheme and creates download handling. run marks the EngineContext's events as set,
 * posts on_ready to the main-thread queue at high priority and runs gtk_main. When the loop
 * returns, run abandons open save dialogs, cancels downloads and closes the queue. Calls that must
 * run on the main thread, such as quit and show_message, are posted there when made from another
 * thread. save_file_dialog goes the other way and refuses the main thread.
 */
#include "shell/gtk_backend.hpp"

#include <gtk/gtk.h>

#include <future>

#include "desktop.hpp"
#include "downloads.hpp"
#include "native_window.hpp"
#include "save_dialogs.hpp"
#include "scheme_handler.hpp"
#include "window_icon.hpp"

namespace shell::gtk {
namespace {

class GtkBackend final : public Backend {
 public:
  // Closes the queue that windows may still reach through their shared engine pointer.
  ~GtkBackend() override { engine_->queue->close(); }

  Status init(const BackendSettings& settings) override;
  int run(AppEvents& events) override;
  void quit(int code) override;
  bool post(OnceFunction<void()> work) override { return engine_->queue->post(std::move(work)); }
  bool on_main_thread() const override { return std::this_thread::get_id() == engine_->main_thread; }

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                      WindowObserver& observer) override;
  Status open_uri(const std::string& uri) override;
  void show_message(const std::string& title, const std::string& text) override;
  Result<std::optional<std::string>> save_file_dialog(const std::string& suggested_name) override;
  std::vector<Rect> monitor_work_areas() override;
  bool system_places_windows() override;
  void release_platform() override;

 private:
  std::shared_ptr<EngineContext> engine_ = std::make_shared<EngineContext>();
  SaveDialogs save_dialogs_;
  std::unique_ptr<Downloads> downloads_;
  bool initialised_ = false;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

Status GtkBackend::init(const BackendSettings& settings) {
  // A second init is refused, so the context and the scheme are set up once.
  if (initialised_) return make_error("the backend is already initialised");
  // Set before GTK starts, so that GTK picks up the program name.
  if (!settings.app_id.empty()) g_set_prgname(settings.app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return make_error("GTK cannot open a display");
  engine_->main_thread = std::this_thread::get_id();
  // webkit_web_context_new returns a reference the caller owns, so it is adopted and not retained.
  engine_->web_context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  // Keeps refused main-frame requests from leaving (request_hold.hpp).
  webkit_web_context_set_web_extensions_directory(engine_->web_context.get(), SHELL_WEB_EXTENSION_DIR);
  engine_->scheme = settings.scheme;
  engine_->page_scripts = settings.page_scripts;
  // Without a serve_file callback, every private-scheme request gets an empty FileResponse.
  auto serve = settings.serve_file ? settings.serve_file : [](std::string_view) { return FileResponse{}; };
  register_private_scheme(*engine_, std::move(serve));
  downloads_ = std::make_unique<Downloads>(*engine_, save_dialogs_);
  set_default_window_icon(settings.default_icon);
  initialised_ = true;
  return {};
}

int GtkBackend::run(AppEvents& events) {
  // Returns 1 before init or off the main thread, without touching events.
  if (!initialised_ || !on_main_thread()) return 1;
  engine_->events = &events;
  (void)engine_->queue->post([&events] { events.on_ready(); }, G_PRIORITY_HIGH);
  // quit_requested_ is never cleared, so a quit before this point skips the loop, and so does any
  // later run.
  if (!quit_requested_) gtk_main();
  // Dialogs and downloads are ended before the queue closes, while their posted work can still
  // run.
  save_dialogs_.abandon_all();
  downloads_->cancel_all();
  engine_->queue->close();
  engine_->events = nullptr;
  return exit_code_;
}

void GtkBackend::quit(int code) {
  if (!on_main_thread()) {
    (void)post([this, code] { quit(code); });
    return;
  }
  exit_code_ = code;
  quit_requested_ = true;
  // gtk_main_quit only applies inside a running loop; before run, the flag above does the job.
  if (gtk_main_level() > 0) gtk_main_quit();
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(const WindowSpec& spec,
                                                                WindowObserver& observer) {
  if (!initialised_) return make_error("the backend is not initialised");
  if (!on_main_thread()) return make_error("windows are made on the main thread only");
  return std::unique_ptr<NativeWindow>(GtkNativeWindow::create(engine_, spec, observer));
}

Status GtkBackend::open_uri(const std::string& uri) {
  // URLs are held only on the main thread while held_hand_overs is set; otherwise they go straight
  // to the system.
  if (engine_->held_hand_overs && on_main_thread()) {
    engine_->held_hand_overs->push_back(uri);
    return {};
  }
  return open_with_default_handler(uri);
}

void GtkBackend::show_message(const std::string& title, const std::string& text) {
  if (!on_main_thread()) {
    (void)post([title, text] { show_message_dialog(title, text); });
    return;
  }
  show_message_dialog(title, text);
}

Result<std::optional<std::string>> GtkBackend::save_file_dialog(const std::string& suggested_name) {
  // The dialog needs the loop that this thread would be blocking.
  if (on_main_thread()) return make_error("the save dialog cannot wait on the main thread");
  // The promise is shared with the request's callback, which fulfils it on the main thread when
  // the dialog answers.
  auto answer = std::make_shared<std::promise<SaveResult>>();
  std::future<SaveResult> result = answer->get_future();
  auto request =
      std::make_shared<SaveRequest>([answer](SaveResult chosen) { answer->set_value(std::move(chosen)); });
  bool posted = post([this, request = std::move(request), suggested_name]() mutable {
    save_dialogs_.open(suggested_name, nullptr, std::move(request));
  });
  // A closed queue gives an error instead of a wait that would never end.
  if (!posted) return make_error("the event loop has ended");
  // Blocks the calling thread until the user answers.
  return result.get();
}

void GtkBackend::release_platform() {
  if (!on_main_thread()) return;
  // Dialogs are abandoned and the queue closed before the reply registry and the web context are
  // dropped.
  save_dialogs_.abandon_all();
  engine_->queue->close();
  engine_->replies.reset();
  engine_->web_context.reset();
}

std::vector<Rect> GtkBackend::monitor_work_areas() { return work_areas(); }

bool GtkBackend::system_places_windows() { return display_places_windows(); }

}  // namespace
}  // namespace shell::gtk

namespace shell {

std::unique_ptr<Backend> make_gtk_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace shell
