/*
 * Delivers one bridge call's answer to the page at most once. On the main thread it answers the
 * registry directly, otherwise it posts to the main queue, and the destructor rejects a call left
 * unanswered.
 */
#include "script_reply_sink.hpp"

#include <utility>

namespace shell::gtk {

ScriptReplySink::ScriptReplySink(std::shared_ptr<MainThreadQueue> queue,
                                 std::weak_ptr<ReplyRegistry> registry, std::uint64_t id,
                                 std::thread::id main_thread)
    : queue_(std::move(queue)), registry_(std::move(registry)), id_(id), main_thread_(main_thread) {}

ScriptReplySink::~ScriptReplySink() {
  if (!sent_) send(false, R"("the call was dropped unanswered")");
}

void ScriptReplySink::send(bool ok, std::string json) {
  // exchange marks the sink as sent and returns the old value, so a second send and the
  // destructor's rejection do nothing.
  if (std::exchange(sent_, true)) return;
  if (std::this_thread::get_id() == main_thread_) {
    if (auto registry = registry_.lock()) registry->answer(id_, ok, json);
    return;
  }
  // If the loop has ended the post fails; the registry settles the reply when it goes.
  (void)queue_->post([registry = registry_, id = id_, ok, json = std::move(json)] {
    if (auto alive = registry.lock()) alive->answer(id, ok, json);
  });
}

}  // namespace shell::gtk
