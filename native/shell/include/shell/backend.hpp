#pragma once
// The one seam between the shell's platform-neutral core and a platform. A backend owns the
// event loop, native windows with their web views, menus, dialogs and the system's URL
// handler; the core owns events, state and policy. Every call here is made on the main thread
// unless it says otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc.hpp"
#include "shell/menu.hpp"
#include "shell/once_function.hpp"
#include "shell/result.hpp"
#include "shell/url.hpp"
#include "shell/window_entry.hpp"

namespace shell {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the window-state facility keeps of a window.
struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;  // position of the normal (not maximized, not full-screen) window
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  // Minimized now; a minimized window's state is not worth keeping.
  bool minimized = false;
};

enum class PageLoad { started, finished };

// One built-in file as served under the private scheme.
struct FileResponse {
  int status = 404;
  std::string content_type;
  Bytes body;
  // Sent as the Content-Security-Policy header when present.
  std::optional<std::string> content_security_policy;
};
enum class NewWindowResponse { allow, deny };

// A call from the page bridge, as the engine reported it.
struct BridgeCall {
  std::string command;
  Payload payload;
  // The origin of the calling frame as the engine reports it, serialised; none when the
  // backend's transport vouches that the call came from the top frame's own bridge.
  std::optional<std::string> frame_origin;
  std::unique_ptr<ReplySink> reply;
  // Where the calling document was when it called, when the transport says so. It can be
  // ahead of the last on_url_changed: a move within the document's history is reported after
  // the page's handlers of it have run, and a call they made.
  std::optional<url::Url> page_url;
};

// A window's native half reports to its neutral half through this.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  // The user, the window manager or request_close() asked to close. True lets it close.
  virtual bool on_close_requested() = 0;
  // The native window is gone; the NativeWindow must not be used any more.
  virtual void on_destroyed() = 0;
  // A page load of the top frame: started once the new document has replaced the old one
  // (a navigation that is refused, or whose server never answers, is never reported),
  // finished once it has loaded.
  virtual void on_page_load(PageLoad event, const url::Url& url) = 0;
  // The top frame's document is now at this URL: a committed load, or a change inside the
  // document (history.pushState, a fragment). A provisional load that has not committed is
  // never reported.
  virtual void on_url_changed(const url::Url& url) = 0;
  // A navigation of the web view's main frame. True lets it go on.
  virtual bool on_navigation(const url::Url& target) = 0;
  // A page asked for a new window. An allowed one is the engine's, not the application's:
  // no page bridge, no events, gone with the window whose page opened it; its own
  // navigations and new windows are put to this observer's two hooks.
  virtual NewWindowResponse on_new_window(const url::Url& target) = 0;
  virtual void on_bridge_call(BridgeCall call) = 0;
  // The web view's engine process ended (it crashed, was killed, or could not start) before
  // the first page committed: the window will never show a page.
  virtual void on_start_failed(const std::string& reason) = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual Status show() = 0;
  virtual Status set_menu(const Menu& menu) = 0;
  virtual Status evaluate_script(const std::string& script) = 0;
  virtual Status navigate(const std::string& url) = 0;
  virtual Status print() = 0;
  // Raises the same close request as the user's close.
  virtual Status request_close() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Status set_fullscreen(bool on) = 0;
  virtual Status minimize() = 0;
  virtual Status maximize() = 0;
  virtual Result<WindowState> state() = 0;
  virtual Status apply_state(const WindowState& state) = 0;
};

// What a backend tells the application, on the main thread.
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  // The event loop runs; called once, first.
  virtual void on_ready() = 0;
  // An own menu item was activated (by click or accelerator) in a window.
  virtual void on_menu_item(const std::string& id) = 0;
  // The standard quit item: end the loop now, no exit request.
  virtual void on_quit_item() = 0;
};

struct WindowSpec {
  WindowEntry entry;
  // The absolute URL of the first page.
  std::string start_url;
  bool page_bridge = true;
};

struct BackendSettings {
  std::string app_id;
  // The private scheme that serves the built-in files (shell::kLocalScheme in the program).
  std::string scheme;
  // Serves one built-in file by its URL path; called on the main thread.
  std::function<FileResponse(std::string_view path)> serve_file;
  // Put at document start into the top frame of every page of a window with a page bridge,
  // after the backend's own bridge script, in this order.
  std::vector<std::string> page_scripts;
  // Encoded images (PNG) of the default window icon, any sizes; empty for none.
  std::vector<Bytes> default_icon;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the event loop and the web runtime. Called once, on the main thread, before run.
  virtual Status init(const BackendSettings& settings) = 0;
  // Runs the event loop until quit; calls events.on_ready() first. Returns the loop's code.
  virtual int run(AppEvents& events) = 0;
  virtual void quit(int code) = 0;

  // Any thread. Runs `work` on the main thread; false when the loop can no longer take it.
  // The closure is destroyed in every case, run or not.
  virtual bool post(OnceFunction<void()> work) = 0;
  virtual bool on_main_thread() const = 0;

  // Creates the window hidden, its web view loading spec.start_url; show() shows it, so that
  // the core can restore its saved state first. The observer outlives the native window.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                              WindowObserver& observer) = 0;

  // The system's default handler for a URL (browser, mail), the URL as one argument.
  virtual Status open_uri(const std::string& uri) = 0;
  // A message dialog with one OK button and no owner window; returns at once.
  virtual void show_message(const std::string& title, const std::string& text) = 0;
  // Any thread but the main one: blocks until the user picked a destination (its path) or
  // cancelled (none).
  virtual Result<std::optional<std::string>> save_file_dialog(const std::string& suggested_name) = 0;

  // Work areas of the connected monitors, for checking a saved window position.
  virtual std::vector<Rect> monitor_work_areas() = 0;
  // True where the system places windows itself and ignores positions (Wayland).
  virtual bool system_places_windows() = 0;

  // Main thread, after run and once every native window is gone: releases what the platform
  // lets only the main thread release, so the backend may then be destroyed on any thread.
  virtual void release_platform() {}
};

}  // namespace shell
