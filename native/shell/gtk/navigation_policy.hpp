#pragma once
// Puts a web view's navigation and new-window requests to the window's hooks: navigations of
// the main frame only, and each new-window request once, whichever way the engine raised it.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "signal_connection.hpp"
#include "shell/backend.hpp"

namespace shell::gtk {

class NavigationPolicy {
 public:
  // Opens an allowed new window and returns its web view, or null.
  using OpenPopup = std::function<WebKitWebView*()>;

  // `hooks` null: a plain window, whose navigations and new windows the engine allows.
  NavigationPolicy(WebKitWebView* view, std::string private_scheme, WindowObserver* hooks,
                   OpenPopup open_popup);
  NavigationPolicy(const NavigationPolicy&) = delete;
  NavigationPolicy& operator=(const NavigationPolicy&) = delete;

 private:
  static gboolean on_decide(WebKitWebView* view, WebKitPolicyDecision* decision,
                            WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  bool decide_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision);
  bool allows_redirect(WebKitWebView* view, const char* target);
  bool decide_response(WebKitResponsePolicyDecision* decision);
  bool decide_new_window(WebKitNavigationPolicyDecision* decision);
  bool allows_navigation(const char* uri);
  bool allows_new_window(const char* uri);

  std::string private_scheme_;
  WindowObserver* hooks_;
  OpenPopup open_popup_;
  // What the hook allowed during the main frame's current load, at redirects: the response
  // that ends the load needs no second question about them.
  std::vector<std::string> asked_in_load_;
  // A new window the hook allowed at its policy decision: the window-creation request that
  // follows is the same request.
  std::optional<std::string> allowed_new_window_;
  SignalConnection decide_;
  SignalConnection load_failed_;
  SignalConnection create_;
  SignalConnection load_changed_;
};

}  // namespace shell::gtk
