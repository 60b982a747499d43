#pragma once
// The engine's reply objects of bridge calls that wait for an answer. Main thread only: the
// objects are the engine's and must not be touched elsewhere, so a reply sink on another
// thread only carries an id here.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "gobject_ptr.hpp"

namespace shell::gtk {

class ReplyRegistry {
 public:
  ReplyRegistry() = default;
  ReplyRegistry(const ReplyRegistry&) = delete;
  ReplyRegistry& operator=(const ReplyRegistry&) = delete;
  // Settles what is left with a refusal.
  ~ReplyRegistry();

  // Keeps `reply` and the context its value is made in until `answer`.
  std::uint64_t add(WebKitScriptMessageReply* reply, JSCContext* context);
  // Settles the page's promise: resolved with the JSON value `json` when `ok`, else rejected
  // with the string that `json` encodes. Unknown or answered ids are ignored.
  void answer(std::uint64_t id, bool ok, const std::string& json);

 private:
  struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
  };
  using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;
  struct Waiting {
    ReplyPtr reply;
    GObjectPtr<JSCContext> context;
  };
  std::unordered_map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 1;
};

// Answers a reply at once, with no registry: for calls answered before they reach anyone.
void settle_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json);
void refuse_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& message);

}  // namespace shell::gtk
