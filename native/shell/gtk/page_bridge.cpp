/*
 * Sets up a web view's command bridge and decides which messages reach the observer. The
 * constructor puts the relay script in the bridge's own script world, and the stub and the
 * engine's page scripts in the page's world. It registers the reply-capable handler in the relay's
 * world only, and the destructor unregisters it. Each commit clears the known document, and the
 * first hello after that names the new one. A call is passed on, with its reply held in the
 * engine's reply table, only when its document matches and its address parses; every other message
 * is refused.
 */
#include "page_bridge.hpp"

#include <string_view>

#include "bridge_message.hpp"
#include "bridge_script.hpp"
#include "script_reply_sink.hpp"

namespace shell::gtk {
namespace {

// Reply text for every refusal except a malformed message, which gets its own parse error instead.
constexpr const char* kRefusal = "command refused";

// In the page's world when `world` is null.
void add_top_frame_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  // Top frame only, so subframes get neither the relay nor the stub.
  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto kStart = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // g_autoptr drops this function's reference to the script when it returns.
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source.c_str(), kFrames, kStart, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), kFrames, kStart, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

// The message's exact UTF-8 bytes, zero bytes included, read where the engine put them (a file
// chunk's message is hundreds of kilobytes); none when it is not a string.
class MessageText {
 public:
  explicit MessageText(JSCValue* message)
      : bytes_(jsc_value_is_string(message) ? jsc_value_to_string_as_bytes(message) : nullptr) {}
  ~MessageText() {
    if (bytes_) g_bytes_unref(bytes_);
  }
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  std::optional<std::string_view> view() const {
    if (!bytes_) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_, &size));
    // g_bytes_get_data may return null for empty bytes, which becomes an empty view rather than no
    // text.
    return data ? std::string_view(data, size) : std::string_view();
  }

 private:
  GBytes* bytes_;
};

}  // namespace

// The manager is held by a reference of the bridge's own, which the destructor needs in order to
// unregister the handler.
PageBridge::PageBridge(EngineContext& engine, WebKitWebView* view, WindowObserver& observer)
    : engine_(engine),
      observer_(observer),
      content_(GObjectPtr<WebKitUserContentManager>::retain(webkit_web_view_get_user_content_manager(view))),
      message_(content_.get(),
               (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
               G_CALLBACK(on_message), this),
      load_changed_(view, "load-changed", G_CALLBACK(on_load_changed), this) {
  WebKitUserContentManager* content = content_.get();
  add_top_frame_script(content, bridge_relay_script(kBridgeHandlerName), kBridgeWorldName);
  add_top_frame_script(content, bridge_stub_script(), nullptr);
  for (const std::string& script : engine.page_scripts) add_top_frame_script(content, script, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName,
                                                                         kBridgeWorldName);
}

PageBridge::~PageBridge() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kBridgeHandlerName,
                                                                         kBridgeWorldName);
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // The document that committed says its id first; until then no document may call.
  auto* bridge = static_cast<PageBridge*>(self);
  bridge->document_.reset();
  bridge->awaiting_document_ = true;
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  JSCContext* context = jsc_value_get_context(message);
  MessageText message_text(message);
  auto text = message_text.view();
  // A message that is not a string is refused without being parsed.
  if (!text) {
    refuse_reply(reply, context, kRefusal);
    return TRUE;
  }
  auto call = read_bridge_message(*text);
  if (!call) {
    refuse_reply(reply, context, call.error().message);
    return TRUE;
  }
  if (call->hello) {
    // Only the relay posts, and only when its document starts or comes back from the history
    // cache: the first one after a commit is the committed document's.
    if (bridge->awaiting_document_) {
      // Later hellos before the next commit are acknowledged but change nothing, so no second
      // document can take over.
      bridge->document_ = call->document;
      bridge->awaiting_document_ = false;
    }
    settle_reply(reply, context, true, "null");
    return TRUE;
  }
  auto address = url::Url::parse(call->address);
  // A call counts only if it names the document from the first hello after the last commit; until
  // that hello arrives, every call is refused.
  if (call->document != bridge->document_ || !address) {
    refuse_reply(reply, context, kRefusal);
    return TRUE;
  }
  // The reply is stored under an id, and the sink later answers it through the engine's queue on
  // the main thread.
  std::uint64_t id = bridge->engine_.replies->add(reply, context);
  bridge->observer_.on_bridge_call(
      BridgeCall{std::move(call->command), std::move(call->payload), std::nullopt,
                 std::make_unique<ScriptReplySink>(bridge->engine_.queue, bridge->engine_.replies, id,
                                                   bridge->engine_.main_thread),
                 std::move(address)});
  // Every branch returns TRUE, telling WebKit that the reply has been or will be sent here.
  return TRUE;
}

}  // namespace shell::gtk
