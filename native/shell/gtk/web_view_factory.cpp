#include "web_view_factory.hpp"

#include <string>

#include "bridge_script.hpp"
#include "gobject_ptr.hpp"
#include "window_options.hpp"

namespace shell::gtk {
namespace {

// The engine gives a related view its opener's content manager, bridge script and handler
// included, and no way to tell the two apart at the handler. What tells them apart is the
// user agent, which the page cannot change before the bridge script has looked at it.
void mark_as_opened_window(WebKitWebView* view, WebKitWebView* opener) {
  auto owned_settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = owned_settings.get();
  WebKitSettings* inherited = webkit_web_view_get_settings(opener);
  webkit_settings_set_enable_javascript(settings, webkit_settings_get_enable_javascript(inherited));
  // What it may open is for its opener's new-window hook to say, as for the opener itself.
  webkit_settings_set_javascript_can_open_windows_automatically(
      settings, webkit_settings_get_javascript_can_open_windows_automatically(inherited));
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  std::string agent = webkit_settings_get_user_agent(inherited);
  agent += kOpenedWindowAgentSuffix;
  webkit_settings_set_user_agent(settings, agent.c_str());
  webkit_web_view_set_settings(view, settings);
}

}  // namespace

WebKitWebView* make_web_view(EngineContext& engine, const WindowEntry& entry, WebKitWebView* opener) {
  GObject* view = nullptr;
  if (opener) {
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));
    mark_as_opened_window(WEBKIT_WEB_VIEW(view), opener);
  } else {
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.web_context.get(),
                                 "user-content-manager", content.get(), "is-ephemeral", entry.incognito,
                                 nullptr));
  }
  auto* web_view = WEBKIT_WEB_VIEW(view);
  if (!opener) apply_web_view_options(web_view, entry);
  return web_view;
}

}  // namespace shell::gtk
