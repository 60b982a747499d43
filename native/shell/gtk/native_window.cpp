/*
 * Implements the GTK side of a shell window: a toplevel with a vertical box that holds the web
 * view and, after set_menu, a menu bar at the top. create builds a root window with its observer,
 * an optional page bridge and a navigation policy whose new-window hook calls open_popup. Popups
 * are owned by the root and report nothing. Signal handlers pass size and state changes to
 * geometry_ and load events to the observer, dropping address changes that do not belong to the
 * page. Each public operation first checks usable(), and teardown goes through detach(), from the
 * destroy signal or from the destructor.
 */
#include "native_window.hpp"

#include <algorithm>

#include "web_view_factory.hpp"
#include "window_options.hpp"

namespace shell::gtk {
namespace {

Error gone() { return make_error("the window is gone"); }

// A null address, or one that does not parse, gives nothing, and the handlers then report nothing.
std::optional<url::Url> view_url(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? url::Url::parse(uri) : std::nullopt;
}

}  // namespace

std::unique_ptr<GtkNativeWindow> GtkNativeWindow::create(std::shared_ptr<EngineContext> engine,
                                                         const WindowSpec& spec, WindowObserver& observer) {
  WebKitWebView* view = make_web_view(*engine, spec.entry, nullptr);
  std::unique_ptr<GtkNativeWindow> window(new GtkNativeWindow(engine, spec.entry, view, &observer, nullptr));
  if (spec.page_bridge) {
    window->bridge_ = std::make_unique<PageBridge>(*engine, view, observer);
  }
  GtkNativeWindow* root = window.get();
  // The hook captures the root. Popups create their own hooks with `this` being that same root, so
  // windows opened at any depth are all owned by the root and reported to its observer.
  window->policy_ = std::make_unique<NavigationPolicy>(
      view, *engine, observer, [root](WebKitWebView* opener) { return root->open_popup(opener); });
  apply_window_options(window->window(), spec.entry);
  window->geometry_.expect_maximized(spec.entry.maximized);
  window->geometry_.expect_fullscreen(spec.entry.fullscreen);
  // An invisible entry is shown only by a later show(), or by apply_state with visible set.
  if (spec.entry.visible) window->show_when_idle();
  window->signals_.emplace_back(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                                window.get());
  // Set before the load is asked for, so the notify::uri that the request fires is not reported as
  // the page's address.
  window->load_asked_ = true;
  webkit_web_view_load_uri(view, spec.start_url.c_str());
  return window;
}

WebKitWebView* GtkNativeWindow::open_popup(WebKitWebView* opener) {
  WindowEntry entry;
  WebKitWebView* view = make_web_view(*engine_, entry, opener);
  // A default entry, no observer and `this` as root: on_delete always lets a popup close, and
  // on_destroy hands it to forget_popup.
  std::unique_ptr<GtkNativeWindow> popup(new GtkNativeWindow(engine_, entry, view, nullptr, this));
  // The opener's hooks hold for every window its pages open, however deep.
  popup->policy_ = std::make_unique<NavigationPolicy>(
      view, *engine_, *observer_, [this](WebKitWebView* next) { return open_popup(next); });
  // A popup stays hidden until the engine signals ready-to-show.
  popup->signals_.emplace_back(view, "ready-to-show", G_CALLBACK(on_ready_to_show), popup.get());
  popups_.push_back(std::move(popup));
  return view;
}

void GtkNativeWindow::forget_popup(GtkNativeWindow* popup) {
  auto found = std::find_if(popups_.begin(), popups_.end(), [&](const auto& p) { return p.get() == popup; });
  // A popup that is not in the list is ignored.
  if (found == popups_.end()) return;
  // Reported from inside the popup's own teardown: let that finish before the object goes.
  std::shared_ptr<GtkNativeWindow> gone(std::move(*found));
  // The shared_ptr captured by the posted empty closure is the last owner, so the popup is deleted
  // only when the queue runs or discards that closure, after its destroy handler has returned.
  popups_.erase(found);
  (void)engine_->queue->post([gone] {});
}

GtkNativeWindow::GtkNativeWindow(std::shared_ptr<EngineContext> engine, const WindowEntry& entry,
                                 WebKitWebView* view, WindowObserver* observer, GtkNativeWindow* root)
    : engine_(std::move(engine)),
      entry_(entry),
      observer_(observer),
      root_(root),
      window_(GObjectPtr<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      layout_(GObjectPtr<GtkWidget>::retain(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))),
      view_(GObjectPtr<WebKitWebView>::retain(view)),
      geometry_(entry.width, entry.height, entry.x, entry.y) {
  // The box's first slot is for the menu bar; the web view fills the rest.
  gtk_box_pack_end(GTK_BOX(layout_.get()), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_.get()), layout_.get());
  gtk_widget_show_all(layout_.get());
  // Registered here and erased in detach, for root windows and popups alike.
  engine_->web_views.insert(view);
  connect_window_signals();
}

GtkNativeWindow::~GtkNativeWindow() {
  // Read before detach sets the flag: when GTK has already destroyed the widget, only the engine
  // ties are dropped. Otherwise the widget is destroyed after the connections in signals_ have
  // been cleared.
  bool was_destroyed = destroyed_;
  detach();
  if (!was_destroyed) gtk_widget_destroy(window_.get());
}

void GtkNativeWindow::connect_window_signals() {
  GtkWidget* window = window_.get();
  WebKitWebView* view = view_.get();
  signals_.emplace_back(window, "delete-event", G_CALLBACK(on_delete), this);
  signals_.emplace_back(window, "destroy", G_CALLBACK(on_destroy), this);
  signals_.emplace_back(window, "configure-event", G_CALLBACK(on_configure), this);
  signals_.emplace_back(window, "window-state-event", G_CALLBACK(on_window_state), this);
  signals_.emplace_back(window, "realize", G_CALLBACK(on_realize), this);
  signals_.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view, "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.emplace_back(view, "notify::uri", G_CALLBACK(on_uri_changed), this);
  signals_.emplace_back(view, "close", G_CALLBACK(on_web_view_close), this);
}

void GtkNativeWindow::detach() {
  // The handlers go first, so that no callback reaches this object during the rest of the
  // teardown. Clearing popups_ runs each popup's destructor, which detaches that popup and
  // destroys its window.
  signals_.clear();
  policy_.reset();
  bridge_.reset();
  // The windows that this window's pages opened never outlive it.
  popups_.clear();
  engine_->web_views.erase(view_.get());
  destroyed_ = true;
}

Status GtkNativeWindow::usable() const {
  // Tested before the thread, so a destroyed window reports that it is gone whatever thread calls
  // it.
  if (destroyed_) return gone();
  if (std::this_thread::get_id() != engine_->main_thread) {
    return make_error("windows are used on the main thread only");
  }
  return {};
}

void GtkNativeWindow::show_when_idle() {
  show_pending_ = true;
  (void)engine_->queue->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired() || !show_pending_) return;
    (void)show();
  });
}

Status GtkNativeWindow::show() {
  if (auto ok = usable(); !ok) return ok;
  show_pending_ = false;
  gtk_window_present(window());
  return {};
}

Status GtkNativeWindow::set_menu(const Menu& menu) {
  if (auto ok = usable(); !ok) return ok;
  // The old group and bar are removed first, so the old items' accelerators stop working.
  if (menu_.bar) {
    gtk_window_remove_accel_group(window(), menu_.accelerators.get());
    gtk_widget_destroy(menu_.bar.get());
  }
  menu_ = build_menu_bar(menu, MenuActions{
                                   [engine = engine_.get()](const std::string& id) {
                                     // Own items go to the engine's event sink, and do nothing
                                     // while none is set.
                                     if (engine->events) engine->events->on_menu_item(id);
                                   },
                                   [this](StandardItem item) { on_standard_item(item); },
                               });
  gtk_window_add_accel_group(window(), menu_.accelerators.get());
  gtk_box_pack_start(GTK_BOX(layout_.get()), menu_.bar.get(), FALSE, FALSE, 0);
  // The bar is packed at the start and then moved to index 0, which keeps it above the view.
  gtk_box_reorder_child(GTK_BOX(layout_.get()), menu_.bar.get(), 0);
  return {};
}

void GtkNativeWindow::on_standard_item(StandardItem item) {
  WebKitWebView* view = view_.get();
  // Editing commands act on this window's view. Close goes through request_close, so the observer
  // can still refuse it. About and separator do nothing here.
  switch (item) {
    case StandardItem::about:
    case StandardItem::separator:
      return;
    case StandardItem::quit:
      if (engine_->events) engine_->events->on_quit_item();
      return;
    case StandardItem::cut:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT);
      return;
    case StandardItem::copy:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY);
      return;
    case StandardItem::paste:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);
      return;
    case StandardItem::select_all:
      webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      return;
    case StandardItem::minimize:
      (void)minimize();
      return;
    case StandardItem::maximize:
      (void)maximize();
      return;
    case StandardItem::close_window:
      (void)request_close();
      return;
  }
}

Status GtkNativeWindow::evaluate_script(const std::string& script) {
  if (auto ok = usable(); !ok) return ok;
  // No callback is given, so the script's result and any error are dropped.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

Status GtkNativeWindow::navigate(const std::string& url) {
  if (auto ok = usable(); !ok) return ok;
  // Keeps the address notify caused by this request from being reported; on_load_changed clears
  // the flag at the start of the load.
  load_asked_ = true;
  webkit_web_view_load_uri(view_.get(), url.c_str());
  return {};
}

// Goes through the page's own print call, with the same checks as evaluate_script.
Status GtkNativeWindow::print() { return evaluate_script("window.print()"); }

Status GtkNativeWindow::request_close() {
  if (auto ok = usable(); !ok) return ok;
  // The same synthetic delete event the window manager's close button gives, sent from the
  // loop, so the observer is never entered from inside the caller.
  gtk_window_close(window());
  return {};
}

Result<bool> GtkNativeWindow::is_focused() {
  if (auto ok = usable(); !ok) return ok.error();
  return static_cast<bool>(gtk_window_is_active(window()));
}

Result<bool> GtkNativeWindow::is_fullscreen() {
  if (auto ok = usable(); !ok) return ok.error();
  return geometry_.fullscreen();
}

Status GtkNativeWindow::set_fullscreen(bool on) {
  if (auto ok = usable(); !ok) return ok;
  geometry_.expect_fullscreen(on);
  if (on) {
    gtk_window_fullscreen(window());
  } else {
    gtk_window_unfullscreen(window());
  }
  return {};
}

Status GtkNativeWindow::minimize() {
  if (auto ok = usable(); !ok) return ok;
  gtk_window_iconify(window());
  return {};
}

Status GtkNativeWindow::maximize() {
  if (auto ok = usable(); !ok) return ok;
  geometry_.expect_maximized(true);
  gtk_window_maximize(window());
  return {};
}

Result<WindowState> GtkNativeWindow::state() {
  if (auto ok = usable(); !ok) return ok.error();
  WindowState state;
  state.width = geometry_.width();
  state.height = geometry_.height();
  state.x = geometry_.x();
  state.y = geometry_.y();
  state.maximized = geometry_.maximized();
  state.fullscreen = geometry_.fullscreen();
  // A show that is still pending counts as visible, so reading the state just after create matches
  // the entry.
  state.visible = show_pending_ || gtk_widget_get_visible(window_.get());
  state.decorated = gtk_window_get_decorated(window());
  return state;
}

Status GtkNativeWindow::apply_state(const WindowState& state) {
  if (auto ok = usable(); !ok) return ok;
  GtkWindow* window = this->window();
  // Before realization only the default size can be set, and it takes effect when the window is
  // first shown; a realized window has to be resized.
  if (gtk_widget_get_realized(window_.get())) {
    gtk_window_resize(window, state.width, state.height);
  } else {
    gtk_window_set_default_size(window, state.width, state.height);
  }
  // The window moves only when both coordinates are given; geometry_ records the normal geometry
  // either way.
  if (state.x && state.y) gtk_window_move(window, *state.x, *state.y);
  geometry_.set_normal(state.width, state.height, state.x, state.y);
  gtk_window_set_decorated(window, state.decorated);
  geometry_.expect_maximized(state.maximized);
  if (state.maximized) {
    gtk_window_maximize(window);
  } else {
    gtk_window_unmaximize(window);
  }
  geometry_.expect_fullscreen(state.fullscreen);
  if (state.fullscreen) {
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
  // Hiding also cancels a pending show. A hidden window that is to be visible gets the deferred
  // show instead of an immediate present, unless one is already pending.
  if (!state.visible) {
    show_pending_ = false;
    gtk_widget_hide(window_.get());
  } else if (!show_pending_ && !gtk_widget_get_visible(window_.get())) {
    show_when_idle();
  }
  return {};
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  // Popups close without asking; a root asks its observer, and TRUE stops GTK from destroying the
  // window.
  bool close = window->root_ || window->observer_->on_close_requested();
  return close ? FALSE : TRUE;  // FALSE lets GTK destroy the window
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  // Read before detach, which leaves observer_ as it is but drops every other tie.
  WindowObserver* observer = window->observer_;
  window->detach();
  if (window->root_) {
    // The popup is deleted later by the root's queued closure, not here.
    window->root_->forget_popup(window);
    return;
  }
  // The core may drop this object inside the call: nothing of it is touched afterwards.
  if (observer) observer->on_destroyed();
}

gboolean GtkNativeWindow::on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->geometry_.on_configure(GTK_WINDOW(widget));
  // FALSE lets other handlers and GTK's default handling run too.
  return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->geometry_.on_state(event->new_window_state);
  return FALSE;
}

void GtkNativeWindow::on_realize(GtkWidget* widget, gpointer self) {
  apply_window_functions(GTK_WINDOW(widget), static_cast<GtkNativeWindow*>(self)->entry_);
}

void GtkNativeWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  // Until it commits, the view's address is the provisional load's, not the page's.
  if (event == WEBKIT_LOAD_STARTED) {
    window->provisional_ = true;
    window->load_asked_ = false;
  }
  if (event == WEBKIT_LOAD_COMMITTED) window->provisional_ = false;
  WindowObserver* observer = window->observer_;
  auto url = view_url(view);
  // The flags above are kept even for popups, which have no observer, so the rules hold the same
  // way for every window.
  if (!observer || !url) return;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // A load that has started may still be refused, held, or never answered: the page is
      // reported as loading once its document replaces the old one.
      break;
    case WEBKIT_LOAD_COMMITTED:
      // After the first commit, a terminated web process is no longer reported as a failed start.
      window->committed_once_ = true;
      // Stored so that a notify::uri with the same address after the commit is not reported twice.
      window->reported_url_ = url->href();
      observer->on_page_load(PageLoad::started, *url);
      observer->on_url_changed(*url);
      break;
    case WEBKIT_LOAD_FINISHED:
      observer->on_page_load(PageLoad::finished, *url);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

gboolean GtkNativeWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  // The page that stays is the committed one; the address the engine restores next is its.
  auto* window = static_cast<GtkNativeWindow*>(self);
  // Both flags are cleared, so address changes back to the committed page are reported again.
  window->provisional_ = false;
  window->load_asked_ = false;
  // FALSE lets WebKit go on with its own handling of the failure.
  return FALSE;
}

void GtkNativeWindow::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer self) {
  // The address changes for the document itself (pushState, replaceState, a fragment, the
  // committed page's address coming back after a failure), but also as soon as this window
  // asks for a load, and while a load is provisional: those are not the page's.
  auto* window = static_cast<GtkNativeWindow*>(self);
  if (window->provisional_ || window->load_asked_ || !window->observer_) return;
  auto url = view_url(view);
  // Only an address that differs from the one last reported reaches the observer.
  if (!url || url->href() == window->reported_url_) return;
  window->reported_url_ = url->href();
  window->observer_->on_url_changed(*url);
}

void GtkNativeWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  // Later, the engine shows its own crash page and the window goes on.
  if (window->committed_once_ || !window->observer_) return;
  const char* what = "its web process was ended";
  // Any reason not tested here keeps the general text.
  if (reason == WEBKIT_WEB_PROCESS_CRASHED) what = "its web process failed";
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) what = "its web process ran out of memory";
  window->observer_->on_start_failed(what);
}

void GtkNativeWindow::on_ready_to_show(WebKitWebView* view, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  // A zero or negative size leaves GTK's default size as it is.
  if (geometry.width > 0 && geometry.height > 0) {
    gtk_window_set_default_size(window->window(), geometry.width, geometry.height);
  }
  (void)window->show();
}

void GtkNativeWindow::on_web_view_close(WebKitWebView*, gpointer self) {
  // A page closing its own window asks like any other close.
  (void)static_cast<GtkNativeWindow*>(self)->request_close();
}

}  // namespace shell::gtk
