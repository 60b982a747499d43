#pragma once
// Puts a web view's navigation and new-window requests to the window's hooks: navigations of
// the main frame only, and each new-window request once, whichever way the engine raised it.
// A refused main-frame navigation sends nothing to its host and is handed over at once.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_context.hpp"
#include "shell/backend.hpp"
#include "signal_connection.hpp"

namespace shell::gtk {

class NavigationPolicy {
 public:
  // Opens an allowed new window for a page of `opener` and returns its web view, or null.
  using OpenPopup = std::function<WebKitWebView*(WebKitWebView* opener)>;

  NavigationPolicy(WebKitWebView* view, EngineContext& engine, WindowObserver& hooks, OpenPopup open_popup);
  NavigationPolicy(const NavigationPolicy&) = delete;
  NavigationPolicy& operator=(const NavigationPolicy&) = delete;

 private:
  // A target the hook refused at its proposal, before anyone knew which frame it was for.
  struct Refusal {
    std::string uri;
    // What the hook handed to the system; carried out once the main frame is known to be meant.
    std::vector<std::string> hand_overs;
  };

  static gboolean on_decide(WebKitWebView* view, WebKitPolicyDecision* decision,
                            WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  bool decide_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision);
  void decide_before_request(WebKitWebView* view, const url::Url& target, const char* uri);
  bool allows_redirect(WebKitWebView* view, const char* target);
  bool decide_response(WebKitResponsePolicyDecision* decision);
  bool decide_new_window(WebKitNavigationPolicyDecision* decision);
  bool allows_navigation(const char* uri);
  bool allows_new_window(const char* uri);
  // A held request failed: the refusal was the main frame's after all.
  bool on_request_held(const char* held_uri);
  std::optional<Refusal> take_refusal(const char* uri);

  EngineContext& engine_;
  WindowObserver& hooks_;
  OpenPopup open_popup_;
  // What the hook allowed during the main frame's current load, at redirects: the response
  // that ends the load needs no second question about them.
  std::vector<std::string> asked_in_load_;
  // Targets the hook allowed at their proposal, until their response.
  std::vector<std::string> allowed_before_request_;
  std::vector<Refusal> refusals_;
  // A new window the hook allowed at its policy decision: the window-creation request that
  // follows is the same request.
  std::optional<std::string> allowed_new_window_;
  SignalConnection decide_;
  SignalConnection load_failed_;
  SignalConnection create_;
  SignalConnection load_changed_;
};

}  // namespace shell::gtk
