/*
 * Holds WebKit's script-message replies on the main thread under increasing numeric ids. `settle`
 * answers a reply by giving the page a JSON array [ok, value] built in the reply's own JS context.
 * `add` retains both reply and context and returns the id. `answer` removes an entry before
 * settling it, so each id settles at most once. The destructor refuses whatever is still waiting,
 * and the free functions settle a reply directly with no id.
 */
#include "reply_registry.hpp"

#include "shell/ipc.hpp"

namespace shell::gtk {
namespace {

// The bridge script reads replies as [ok, value].
void settle(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
  // Example: ok with `{"a":1}` builds `[true,{"a":1}]`; not ok with `"nope"` builds
  // `[false,"nope"]`.
  std::string envelope = ok ? "[true," : "[false,";
  envelope += json;
  envelope += ']';
  auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_from_json(context, envelope.c_str()));
  // Text that is not JSON makes the envelope fail to parse. The exception this leaves on the
  // context is cleared, and the page gets a fixed refusal instead.
  if (!value || jsc_value_is_undefined(value.get())) {
    jsc_context_clear_exception(context);
    constexpr const char* kNotJson = R"([false,"the reply is not JSON"])";
    value = GObjectPtr<JSCValue>::adopt(jsc_value_new_from_json(context, kNotJson));
  }
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

ReplyRegistry::~ReplyRegistry() {
  for (auto& [id, waiting] : waiting_) {
    settle(waiting.reply.get(), waiting.context.get(), false, R"("the shell has shut down")");
  }
}

std::uint64_t ReplyRegistry::add(WebKitScriptMessageReply* reply, JSCContext* context) {
  std::uint64_t id = next_id_++;
  waiting_.emplace(
      id, Waiting{ReplyPtr(webkit_script_message_reply_ref(reply)), GObjectPtr<JSCContext>::retain(context)});
  return id;
}

void ReplyRegistry::answer(std::uint64_t id, bool ok, const std::string& json) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  // Moved out and erased first, so the map no longer holds the id by the time the reply is
  // returned.
  Waiting waiting = std::move(found->second);
  waiting_.erase(found);
  settle(waiting.reply.get(), waiting.context.get(), ok, json);
}

void settle_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
  settle(reply, context, ok, json);
}

void refuse_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& message) {
  settle(reply, context, false, rejection_json(message));
}

}  // namespace shell::gtk
