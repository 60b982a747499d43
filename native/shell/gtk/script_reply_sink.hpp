#pragma once
// The reply sink of one bridge call. `send` works from any thread: it hops to the main
// thread, where the registry answers the engine's reply object. A sink destroyed unanswered
// rejects the call, so the page's promise always settles.

#include <cstdint>
#include <memory>
#include <thread>

#include "main_thread_queue.hpp"
#include "reply_registry.hpp"
#include "shell/ipc.hpp"

namespace shell::gtk {

class ScriptReplySink final : public ReplySink {
 public:
  ScriptReplySink(std::shared_ptr<MainThreadQueue> queue, std::weak_ptr<ReplyRegistry> registry,
                  std::uint64_t id, std::thread::id main_thread);
  ~ScriptReplySink() override;
  void send(bool ok, std::string json) override;

 private:
  std::shared_ptr<MainThreadQueue> queue_;
  std::weak_ptr<ReplyRegistry> registry_;
  std::uint64_t id_;
  std::thread::id main_thread_;
  bool sent_ = false;
};

}  // namespace shell::gtk
