#pragma once
// The command channel's transport for one web view: the bridge script and the page scripts
// in its top frame, and the script-message handler that takes the calls. Every call must
// carry the secret made for this web view, which only the top frame's bridge holds; any
// other call is refused here and never reaches the observer.

#include <webkit2/webkit2.h>

#include <string>

#include "engine_context.hpp"
#include "gobject_ptr.hpp"
#include "signal_connection.hpp"

namespace shell::gtk {

inline constexpr const char* kBridgeHandlerName = "shellBridge";

class PageBridge {
 public:
  PageBridge(EngineContext& engine, WebKitUserContentManager* content, WindowObserver& observer);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;
  ~PageBridge();

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  EngineContext& engine_;
  WindowObserver& observer_;
  std::string secret_;
  GObjectPtr<WebKitUserContentManager> content_;
  SignalConnection message_;
};

}  // namespace shell::gtk
