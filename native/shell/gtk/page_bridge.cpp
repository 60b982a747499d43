#include "page_bridge.hpp"

#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "bridge_secret.hpp"
#include "script_reply_sink.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kRefusal = "command refused";

void add_top_frame_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

PageBridge::PageBridge(EngineContext& engine, WebKitUserContentManager* content,
                       WindowObserver& observer)
    : engine_(engine),
      observer_(observer),
      secret_(make_bridge_secret()),
      content_(GObjectPtr<WebKitUserContentManager>::retain(content)),
      message_(content, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
               G_CALLBACK(on_message), this) {
  add_top_frame_script(content, bridge_script(kBridgeHandlerName, secret_));
  for (const std::string& script : engine.page_scripts) add_top_frame_script(content, script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName,
                                                                         nullptr);
}

PageBridge::~PageBridge() {
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), kBridgeHandlerName);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  JSCContext* context = jsc_value_get_context(message);
  auto text = message_text(message);
  if (!text || !secret_matches(bridge->secret_, message_secret(*text))) {
    refuse_reply(reply, context, kRefusal);
    return TRUE;
  }
  auto call = read_bridge_message(*text);
  if (!call) {
    refuse_reply(reply, context, kRefusal);
    return TRUE;
  }
  std::uint64_t id = bridge->engine_.replies->add(reply, context);
  bridge->observer_.on_bridge_call(BridgeCall{
      std::move(call->command), std::move(call->payload), std::nullopt,
      std::make_unique<ScriptReplySink>(bridge->engine_.queue, bridge->engine_.replies, id,
                                        bridge->engine_.main_thread)});
  return TRUE;
}

}  // namespace shell::gtk
