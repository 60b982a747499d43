#include "navigation_policy.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>

#include "navigation_check.hpp"

namespace shell::gtk {
namespace {

const char* request_uri(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// A redirect's request carries the fetch metadata of the load it continues; "document" is a
// top-level load, a sub-frame's says "iframe" (or "frame", "object", "embed").
bool is_main_frame_redirect(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_redirect(action)) return false;
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination && std::strcmp(destination, "document") == 0;
}

void answer(WebKitPolicyDecision* decision, bool allow) {
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

}  // namespace

NavigationPolicy::NavigationPolicy(WebKitWebView* view, std::string private_scheme,
                                   WindowObserver* hooks, OpenPopup open_popup)
    : private_scheme_(std::move(private_scheme)),
      hooks_(hooks),
      open_popup_(std::move(open_popup)),
      decide_(view, "decide-policy", G_CALLBACK(on_decide), this),
      load_failed_(view, "load-failed", G_CALLBACK(on_load_failed), this),
      create_(view, "create", G_CALLBACK(on_create), this),
      load_changed_(view, "load-changed", G_CALLBACK(on_load_changed), this) {}

void NavigationPolicy::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<NavigationPolicy*>(self)->asked_in_load_.clear();
}

gboolean NavigationPolicy::on_decide(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  if (!policy->hooks_) return FALSE;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return policy->decide_navigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return policy->decide_new_window(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return policy->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

bool NavigationPolicy::decide_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision) {
  const char* uri = request_uri(decision);
  auto target = url::Url::parse(uri ? uri : "");
  if (!target) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  // Deciding a main-frame redirect here keeps its request from leaving when the hook says no.
  if (is_main_frame_redirect(webkit_navigation_policy_decision_get_navigation_action(decision))) {
    answer(WEBKIT_POLICY_DECISION(decision), allows_redirect(view, uri));
    return true;
  }
  switch (navigation_check(*target, private_scheme_)) {
    case NavigationCheck::at_proposal:
      answer(WEBKIT_POLICY_DECISION(decision), hooks_->on_navigation(*target));
      return true;
    case NavigationCheck::at_response:
    case NavigationCheck::at_failure:
    case NavigationCheck::never:
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      return true;
  }
  return false;
}

bool NavigationPolicy::allows_redirect(WebKitWebView* view, const char* target) {
  // The hop that redirects never has a response decision of its own: ask about it now, as the
  // main resource that the engine is loading, unless this load has asked already.
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  const char* source = resource ? webkit_web_resource_get_uri(resource) : nullptr;
  for (const char* uri : {source, target}) {
    if (!uri || std::find(asked_in_load_.begin(), asked_in_load_.end(), uri) != asked_in_load_.end()) {
      continue;
    }
    if (!allows_navigation(uri)) return false;
    asked_in_load_.emplace_back(uri);
  }
  return true;
}

bool NavigationPolicy::decide_response(WebKitResponsePolicyDecision* decision) {
  // Sub-frames follow the page's own policy: the engine's default answer.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  std::vector<std::string> asked = std::exchange(asked_in_load_, {});
  if (uri && std::find(asked.begin(), asked.end(), uri) != asked.end()) return false;
  if (allows_navigation(uri)) return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool NavigationPolicy::decide_new_window(WebKitNavigationPolicyDecision* decision) {
  const char* uri = request_uri(decision);
  bool allow = allows_new_window(uri);
  allowed_new_window_ = allow ? std::optional<std::string>(uri ? uri : "") : std::nullopt;
  answer(WEBKIT_POLICY_DECISION(decision), allow);
  return true;
}

gboolean NavigationPolicy::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                          GError* error, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  if (!policy->hooks_) return FALSE;
  auto target = url::Url::parse(uri ? uri : "");
  std::vector<std::string> asked = std::exchange(policy->asked_in_load_, {});
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    if (target && navigation_check(*target, policy->private_scheme_) == NavigationCheck::at_failure) {
      // The answer changes nothing: the engine has nothing to show, the page stays.
      (void)policy->hooks_->on_navigation(*target);
    }
    // No error page: the window stays on the page it shows.
    return TRUE;
  }
  // A main-frame load that failed before any response (an unknown host, a refused connection)
  // never reached the response decision: ask now, so a refused link still goes to the system
  // and leaves no error page behind.
  bool unanswered = target && error->domain != WEBKIT_POLICY_ERROR &&
                    !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
                    navigation_check(*target, policy->private_scheme_) == NavigationCheck::at_response &&
                    std::find(asked.begin(), asked.end(), uri) == asked.end();
  return unanswered && !policy->hooks_->on_navigation(*target);
}

GtkWidget* NavigationPolicy::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  if (policy->hooks_) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::optional<std::string> allowed = std::exchange(policy->allowed_new_window_, std::nullopt);
    bool already_allowed = allowed && *allowed == (uri ? uri : "");
    if (!already_allowed && !policy->allows_new_window(uri)) return nullptr;
  }
  return GTK_WIDGET(policy->open_popup_());
}

bool NavigationPolicy::allows_navigation(const char* uri) {
  auto target = url::Url::parse(uri ? uri : "");
  return target && hooks_->on_navigation(*target);
}

bool NavigationPolicy::allows_new_window(const char* uri) {
  // A window opened with no URL starts empty.
  auto target = url::Url::parse(uri && *uri ? uri : "about:blank");
  return target && hooks_->on_new_window(*target) == NewWindowResponse::allow;
}

}  // namespace shell::gtk
