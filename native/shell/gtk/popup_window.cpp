#include "popup_window.hpp"

#include "native_window.hpp"

namespace shell::gtk {

WebKitWebView* open_popup_window(EngineContext& engine, WebKitWebView* opener) {
  if (!engine.events) return nullptr;
  std::unique_ptr<GtkNativeWindow> popup = GtkNativeWindow::create_popup(engine.shared_from_this(), opener);
  GtkNativeWindow* window = popup.get();
  auto view = GObjectPtr<WebKitWebView>::retain(window->web_view());
  WindowObserver& observer = engine.events->on_popup_window(std::move(popup));
  // Dropping the window destroyed it, and with it took the web view out of its box.
  if (!gtk_widget_get_parent(GTK_WIDGET(view.get()))) return nullptr;
  window->follow(observer);
  return view.get();
}

}  // namespace shell::gtk
