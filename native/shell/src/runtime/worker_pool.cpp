/*
 * Runs submitted jobs on threads started on demand, up to max_threads. The pool and each worker
 * share one Queue through a shared_ptr, so a worker keeps it after the pool is destroyed. Stopping
 * drops the queued jobs and joins the workers.
 */
#include <pthread.h>

#include "shell/runtime.hpp"

namespace shell {

WorkerPool::WorkerPool(std::string thread_name, std::size_t max_threads) : queue_(std::make_shared<Queue>()) {
  queue_->thread_name = std::move(thread_name);
  queue_->max_threads = max_threads;
}

WorkerPool::~WorkerPool() {
  std::deque<std::unique_ptr<Job>> unrun;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    unrun.swap(queue_->jobs);
    threads.swap(threads_);
  }
  queue_->wake.notify_all();
  // Destroying the unrun jobs reports them dropped to their join handles, without waiting for
  // the jobs still running.
  unrun.clear();
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      // When a job destroys its own pool, joining this thread would call std::terminate; detached,
      // it finishes on its own copy of the Queue.
      thread.detach();
    } else {
      thread.join();
    }
  }
}

void WorkerPool::submit(std::unique_ptr<Job> job) {
  std::unique_lock lock(queue_->mutex);
  if (queue_->stopping) return;  // the job is destroyed here and reports itself dropped
  queue_->jobs.push_back(std::move(job));
  // With 2 queued jobs and 1 idle worker, a thread is added if fewer than max_threads exist.
  if (queue_->jobs.size() > queue_->idle && threads_.size() < queue_->max_threads) {
    threads_.emplace_back([queue = queue_] { work(queue); });
  }
  lock.unlock();
  queue_->wake.notify_one();
}

void WorkerPool::work(const std::shared_ptr<Queue>& queue) {
  pthread_setname_np(pthread_self(), queue->thread_name.substr(0, 15).c_str());
  std::unique_lock lock(queue->mutex);
  for (;;) {
    ++queue->idle;
    queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
    --queue->idle;
    // Jobs can be empty here only when stopping is set, and the worker then ends.
    if (queue->jobs.empty()) return;
    auto job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    lock.unlock();
    job->run();
    job.reset();
    lock.lock();
  }
}

}  // namespace shell
