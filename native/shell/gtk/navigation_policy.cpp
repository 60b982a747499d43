#include "navigation_policy.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>

#include "desktop.hpp"
#include "navigation_check.hpp"
#include "request_hold.hpp"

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

bool contains(const std::vector<std::string>& list, const char* uri) {
  return uri && std::find(list.begin(), list.end(), uri) != list.end();
}

bool take(std::vector<std::string>& list, const char* uri) {
  auto found = uri ? std::find(list.begin(), list.end(), uri) : list.end();
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

void hand_over(const std::vector<std::string>& uris) {
  // As the hook would have: a link the system cannot open is dropped without a word.
  for (const std::string& uri : uris) (void)open_with_default_handler(uri);
}

}  // namespace

NavigationPolicy::NavigationPolicy(WebKitWebView* view, EngineContext& engine, WindowObserver& hooks,
                                   OpenPopup open_popup)
    : engine_(engine),
      hooks_(hooks),
      open_popup_(std::move(open_popup)),
      decide_(view, "decide-policy", G_CALLBACK(on_decide), this),
      load_failed_(view, "load-failed", G_CALLBACK(on_load_failed), this),
      create_(view, "create", G_CALLBACK(on_create), this),
      load_changed_(view, "load-changed", G_CALLBACK(on_load_changed), this) {}

void NavigationPolicy::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  if (event == WEBKIT_LOAD_STARTED) policy->asked_in_load_.clear();
  // A committed page starts afresh: what frames of the old one were refused is moot.
  if (event == WEBKIT_LOAD_COMMITTED) {
    policy->refusals_.clear();
    policy->allowed_before_request_.clear();
  }
}

gboolean NavigationPolicy::on_decide(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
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
  if (navigation_check(*target, engine_.scheme) == NavigationCheck::before_request) {
    decide_before_request(view, *target, uri);
  }
  webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  return true;
}

void NavigationPolicy::decide_before_request(WebKitWebView* view, const url::Url& target, const char* uri) {
  // Which frame navigates shows only once the request is about to be made, in the web process.
  // So the hook is asked now, with what it hands to the system held back; a refusal names the
  // target to the web process before the navigation may go on, and the main frame's request
  // for it is then never sent.
  engine_.held_hand_overs.emplace();
  bool allowed = hooks_.on_navigation(target);
  std::vector<std::string> hand_overs = std::move(*engine_.held_hand_overs);
  engine_.held_hand_overs.reset();
  if (allowed) {
    allowed_before_request_.emplace_back(uri);
    return;
  }
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(kHoldRequestMessage, g_variant_new_string(uri)), nullptr, nullptr,
      nullptr);
  refusals_.push_back(Refusal{uri, std::move(hand_overs)});
}

std::optional<NavigationPolicy::Refusal> NavigationPolicy::take_refusal(const char* uri) {
  auto found = std::find_if(refusals_.begin(), refusals_.end(),
                            [&](const Refusal& refusal) { return uri && refusal.uri == uri; });
  if (found == refusals_.end()) return std::nullopt;
  Refusal refusal = std::move(*found);
  refusals_.erase(found);
  return refusal;
}

bool NavigationPolicy::allows_redirect(WebKitWebView* view, const char* target) {
  // The hop that redirects never has a response decision of its own: ask about it now, as the
  // main resource that the engine is loading, unless this load has asked already.
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  const char* source = resource ? webkit_web_resource_get_uri(resource) : nullptr;
  for (const char* uri : {source, target}) {
    if (!uri || contains(asked_in_load_, uri) || take(allowed_before_request_, uri)) continue;
    if (!allows_navigation(uri)) return false;
    asked_in_load_.emplace_back(uri);
  }
  return true;
}

bool NavigationPolicy::decide_response(WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  bool allowed_before = take(allowed_before_request_, uri);
  std::optional<Refusal> refusal = take_refusal(uri);
  // Sub-frames follow the page's own policy: the engine's default answer. What the hook
  // refused at their proposal is then none of its business.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  std::vector<std::string> asked = std::exchange(asked_in_load_, {});
  if (allowed_before || contains(asked, uri)) return false;
  if (refusal) {
    // The request was not held (a web process that never heard of the refusal): the page
    // still does not change.
    hand_over(refusal->hand_overs);
  } else if (allows_navigation(uri)) {
    return false;
  }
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

bool NavigationPolicy::on_request_held(const char* held_uri) {
  std::string_view held(held_uri);
  std::string_view prefix(kHeldRequestScheme);
  if (!held.starts_with(prefix) || held.size() <= prefix.size() || held[prefix.size()] != ':') return false;
  std::string target(held.substr(prefix.size() + 1));
  if (auto refusal = take_refusal(target.c_str())) hand_over(refusal->hand_overs);
  return true;
}

gboolean NavigationPolicy::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                          gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  // No error page: the window stays on the page it shows.
  if (uri && policy->on_request_held(uri)) return TRUE;
  auto target = url::Url::parse(uri ? uri : "");
  std::vector<std::string> asked = std::exchange(policy->asked_in_load_, {});
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
    if (target && navigation_check(*target, policy->engine_.scheme) == NavigationCheck::at_failure) {
      // The answer changes nothing: the engine has nothing to show, the page stays.
      (void)policy->hooks_.on_navigation(*target);
    }
    return TRUE;
  }
  // A main-frame load that failed before any response (an unknown host, a refused connection)
  // never reached the response decision. The hook heard of it at its proposal, but what it
  // handed over waited for a sign that the main frame was meant: this is one.
  if (auto refusal = policy->take_refusal(uri)) {
    hand_over(refusal->hand_overs);
    return TRUE;
  }
  bool unanswered = target && error->domain != WEBKIT_POLICY_ERROR &&
                    !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
                    navigation_check(*target, policy->engine_.scheme) == NavigationCheck::at_response &&
                    !contains(asked, uri);
  return unanswered && !policy->hooks_.on_navigation(*target);
}

GtkWidget* NavigationPolicy::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* policy = static_cast<NavigationPolicy*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::optional<std::string> allowed = std::exchange(policy->allowed_new_window_, std::nullopt);
  bool already_allowed = allowed && *allowed == (uri ? uri : "");
  if (!already_allowed && !policy->allows_new_window(uri)) return nullptr;
  WebKitWebView* popup = policy->open_popup_(view);
  return popup ? GTK_WIDGET(popup) : nullptr;
}

bool NavigationPolicy::allows_navigation(const char* uri) {
  auto target = url::Url::parse(uri ? uri : "");
  return target && hooks_.on_navigation(*target);
}

bool NavigationPolicy::allows_new_window(const char* uri) {
  // A window opened with no URL starts empty.
  auto target = url::Url::parse(uri && *uri ? uri : "about:blank");
  return target && hooks_.on_new_window(*target) == NewWindowResponse::allow;
}

}  // namespace shell::gtk
