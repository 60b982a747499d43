#include "reply_registry.hpp"

#include "shell/ipc.hpp"

namespace shell::gtk {
namespace {

// The bridge script reads replies as [ok, value].
void settle(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
  std::string envelope = ok ? "[true," : "[false,";
  envelope += json;
  envelope += ']';
  JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
  if (!value || jsc_value_is_undefined(value)) {
    if (value) g_object_unref(value);
    jsc_context_clear_exception(context);
    value = jsc_value_new_from_json(context, R"([false,"the reply is not JSON"])");
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace

ReplyRegistry::~ReplyRegistry() {
  for (auto& [id, waiting] : waiting_) {
    settle(waiting.reply, waiting.context, false, R"("the shell has shut down")");
    webkit_script_message_reply_unref(waiting.reply);
    g_object_unref(waiting.context);
  }
}

std::uint64_t ReplyRegistry::add(WebKitScriptMessageReply* reply, JSCContext* context) {
  std::uint64_t id = next_id_++;
  waiting_.emplace(id, Waiting{webkit_script_message_reply_ref(reply),
                               static_cast<JSCContext*>(g_object_ref(context))});
  return id;
}

void ReplyRegistry::answer(std::uint64_t id, bool ok, const std::string& json) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  Waiting waiting = found->second;
  waiting_.erase(found);
  settle(waiting.reply, waiting.context, ok, json);
  webkit_script_message_reply_unref(waiting.reply);
  g_object_unref(waiting.context);
}

void settle_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
  settle(reply, context, ok, json);
}

void refuse_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& message) {
  settle(reply, context, false, rejection_json(message));
}

}  // namespace shell::gtk
