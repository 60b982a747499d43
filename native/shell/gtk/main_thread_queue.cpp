#include "main_thread_queue.hpp"

#include <utility>
#include <vector>

namespace shell::gtk {

struct MainThreadQueue::Task {
  OnceFunction<void()> work;
  MainThreadQueue* queue;
  GSource* source;
};

MainThreadQueue::~MainThreadQueue() { close(); }

bool MainThreadQueue::post(OnceFunction<void()> work, int priority) {
  std::unique_lock lock(mutex_);
  if (!open_) {
    lock.unlock();
    // The closure may own anything, a reply that posts again included: let it go unlocked.
    work = nullptr;
    return false;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(source, run_task, new Task{std::move(work), this, source}, destroy_task);
  waiting_.insert(source);
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the context holds it until it has run or is destroyed
  return true;
}

void MainThreadQueue::close() {
  std::vector<GSource*> left;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    left.assign(waiting_.begin(), waiting_.end());
  }
  // Sources are only dispatched and destroyed on the main thread, which is this one, so each
  // of them is still attached here; destroying it frees its closure through destroy_task.
  for (GSource* source : left) g_source_destroy(source);
}

gboolean MainThreadQueue::run_task(gpointer data) {
  auto* task = static_cast<Task*>(data);
  if (task->work) std::exchange(task->work, nullptr)();
  return G_SOURCE_REMOVE;
}

void MainThreadQueue::destroy_task(gpointer data) {
  auto* task = static_cast<Task*>(data);
  {
    std::lock_guard lock(task->queue->mutex_);
    task->queue->waiting_.erase(task->source);
  }
  delete task;
}

}  // namespace shell::gtk
