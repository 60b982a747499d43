#pragma once
// Runs closures on the main thread's GLib context, posted from any thread. Every closure is
// destroyed exactly once: after it ran, when the queue is closed before it could run, or at
// once when it is posted to a closed queue.

#include <glib.h>

#include <mutex>
#include <unordered_set>

#include "shell/once_function.hpp"

namespace shell::gtk {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue();

  // False, and `work` destroyed, when the queue is closed.
  bool post(OnceFunction<void()> work, int priority = G_PRIORITY_DEFAULT);
  // Main thread only: refuses later posts and destroys the closures still waiting.
  void close();

 private:
  struct Task;
  static gboolean run_task(gpointer data);
  static void destroy_task(gpointer data);

  std::mutex mutex_;
  bool open_ = true;
  std::unordered_set<GSource*> waiting_;
};

}  // namespace shell::gtk
