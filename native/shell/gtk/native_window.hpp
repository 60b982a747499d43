#pragma once
// One native window with its web view: the GTK half of a shell window. It owns the engine
// objects and signal connections and reports to its observer; the core owns everything else.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_context.hpp"
#include "gobject_ptr.hpp"
#include "menu_bar.hpp"
#include "navigation_policy.hpp"
#include "page_bridge.hpp"
#include "signal_connection.hpp"
#include "window_geometry.hpp"

namespace shell::gtk {

class GtkNativeWindow final : public NativeWindow {
 public:
  // A window whose navigations and new windows go to `observer`, with the page bridge when
  // `spec.page_bridge` is set. Shown once the current main-loop turn is over, unless the entry
  // says invisible, so that state applied right after creation does not flash.
  static std::unique_ptr<GtkNativeWindow> create(std::shared_ptr<EngineContext> engine,
                                                 const WindowSpec& spec, WindowObserver& observer);
  ~GtkNativeWindow() override;

  // Opens the plain window of an allowed new-window request made by `opener`, a page of this
  // window or of a window opened from it, and returns its web view. The window is the engine's:
  // no page bridge, nothing reported, closed with this window.
  WebKitWebView* open_popup(WebKitWebView* opener);
  std::size_t popup_count() const { return popups_.size(); }
  WebKitWebView* web_view() const { return view_.get(); }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  Status show() override;
  Status set_menu(const Menu& menu) override;
  Status evaluate_script(const std::string& script) override;
  Status navigate(const std::string& url) override;
  Status print() override;
  Status request_close() override;
  Result<bool> is_focused() override;
  Result<bool> is_fullscreen() override;
  Status set_fullscreen(bool on) override;
  Status minimize() override;
  Status maximize() override;
  Result<WindowState> state() override;
  Status apply_state(const WindowState& state) override;

 private:
  // `observer` null and `root` set for a page-opened window, which `root` owns.
  GtkNativeWindow(std::shared_ptr<EngineContext> engine, const WindowEntry& entry, WebKitWebView* view,
                  WindowObserver* observer, GtkNativeWindow* root);
  void forget_popup(GtkNativeWindow* popup);

  Status usable() const;
  void connect_window_signals();
  void on_standard_item(StandardItem item);
  void show_when_idle();
  // Drops every engine-side tie: signal handlers, hooks, the bridge and the scheme's trust.
  void detach();

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static void on_uri_changed(WebKitWebView* view, GParamSpec* spec, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
  static void on_web_view_close(WebKitWebView* view, gpointer self);

  // Shared so that the engine objects outlive every window, whichever goes first.
  std::shared_ptr<EngineContext> engine_;
  WindowEntry entry_;
  WindowObserver* observer_;
  GtkNativeWindow* root_;
  std::vector<std::unique_ptr<GtkNativeWindow>> popups_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> layout_;
  GObjectPtr<WebKitWebView> view_;
  MenuBar menu_;
  WindowGeometry geometry_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<NavigationPolicy> policy_;
  std::vector<SignalConnection> signals_;
  // Lets a posted show find out whether this window still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool show_pending_ = false;
  // A main-frame load has started and not committed yet.
  bool provisional_ = false;
  // This window asked for a load that has not started yet.
  bool load_asked_ = false;
  bool committed_once_ = false;
  // What the observer heard last as the page's address.
  std::string reported_url_;
  bool destroyed_ = false;
};

}  // namespace shell::gtk
