#include <pthread.h>

#include "shell/runtime.hpp"

namespace shell {

WorkerPool::WorkerPool(std::string thread_name, std::size_t max_threads)
    : thread_name_(std::move(thread_name)), max_threads_(max_threads) {}

WorkerPool::~WorkerPool() {
  std::deque<std::unique_ptr<Job>> unrun;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    unrun.swap(queue_);
  }
  wake_.notify_all();
  // Destroying the unrun jobs reports them dropped to their join handles, without waiting for
  // the jobs still running.
  unrun.clear();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::unique_ptr<Job> job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;  // the job is destroyed here and reports itself dropped
  queue_.push_back(std::move(job));
  if (queue_.size() > idle_ && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { work(); });
  }
  lock.unlock();
  wake_.notify_one();
}

void WorkerPool::work() {
  pthread_setname_np(pthread_self(), thread_name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job->run();
    job.reset();
    lock.lock();
  }
}

}  // namespace shell
