// The web-process half of holding refused main-frame requests (see request_hold.hpp): runs
// inside every web process of the backend's web context.

#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "request_hold.hpp"

namespace {

using shell::gtk::kHeldRequestScheme;
using shell::gtk::kHoldRequestMessage;

// The targets the backend refused for this page and whose request has not been seen yet.
struct HeldTargets {
  std::vector<std::string> targets;
};

HeldTargets& held(WebKitWebPage* page) {
  return *static_cast<HeldTargets*>(g_object_get_data(G_OBJECT(page), "shell-held-targets"));
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kHoldRequestMessage) != 0) return FALSE;
  GVariant* target = webkit_user_message_get_parameters(message);
  if (target && g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) {
    held(page).targets.emplace_back(g_variant_get_string(target, nullptr));
  }
  return TRUE;
}

// A document request is the main frame's; a frame's says "iframe" (or "frame", "object").
bool for_main_frame(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  return destination && std::strcmp(destination, "document") == 0;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected,
                         gpointer) {
  // A redirect's next hop is decided by the backend before its request is made.
  if (redirected) return FALSE;
  const char* uri = webkit_uri_request_get_uri(request);
  auto& targets = held(page).targets;
  auto found = std::find(targets.begin(), targets.end(), uri ? uri : "");
  if (found == targets.end()) return FALSE;
  std::string target = std::move(*found);
  targets.erase(found);
  // A frame that loads the refused target follows the page's own rules.
  if (!for_main_frame(request)) return FALSE;
  std::string held_uri = std::string(kHeldRequestScheme) + ":" + target;
  webkit_uri_request_set_uri(request, held_uri.c_str());
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_set_data_full(G_OBJECT(page), "shell-held-targets", new HeldTargets,
                         [](gpointer data) { delete static_cast<HeldTargets*>(data); });
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
