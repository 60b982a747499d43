#pragma once
// The command channel's transport for one web view: the bridge's relay (in a script world of
// its own) and stub, the page scripts, and the message handler that takes the calls, which
// exists in the relay's world only. A call is passed on only when it comes from the document
// that the web view committed last; any other is refused here and never reaches the observer.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "engine_context.hpp"
#include "gobject_ptr.hpp"
#include "signal_connection.hpp"

namespace shell::gtk {

inline constexpr const char* kBridgeHandlerName = "shellBridge";

class PageBridge {
 public:
  PageBridge(EngineContext& engine, WebKitWebView* view, WindowObserver& observer);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;
  ~PageBridge();

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  EngineContext& engine_;
  WindowObserver& observer_;
  GObjectPtr<WebKitUserContentManager> content_;
  // The committed document's id, once its relay has said it; none between a commit and then.
  std::optional<std::string> document_;
  bool awaiting_document_ = true;
  SignalConnection message_;
  SignalConnection load_changed_;
};

}  // namespace shell::gtk
