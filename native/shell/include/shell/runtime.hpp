#pragma once
// The asynchronous runtime: a task pool for commands that wait, a blocking pool for work that
// blocks a thread, and join handles that say how a job ended.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/once_function.hpp"
#include "shell/result.hpp"

namespace shell {

// A unit of work owned by a pool. A job destroyed without having run reports itself dropped.
class Job {
 public:
  virtual ~Job() = default;
  virtual void run() = 0;
};

// Its threads share the queue with the pool, so a pool may be destroyed from inside one of its
// own jobs (the last owner of whatever holds the pool may be such a job): that thread is let go
// rather than joined, finishes the job and ends; every other thread is joined.
class WorkerPool {
 public:
  // Up to `max_threads` threads, started as work arrives.
  WorkerPool(std::string thread_name, std::size_t max_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::unique_ptr<Job> job);

 private:
  struct Queue {
    std::string thread_name;
    std::size_t max_threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<Job>> jobs;
    std::size_t idle = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> queue_;
  std::vector<std::thread> threads_;  // guarded by queue_->mutex
};

namespace detail {

template <class T>
struct JoinState {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<T>> outcome;
  OnceFunction<void(Result<T>)> continuation;

  void finish(Result<T> result) {
    OnceFunction<void(Result<T>)> then;
    {
      std::lock_guard lock(mutex);
      if (outcome) return;
      if (continuation) {
        then = std::move(continuation);
      } else {
        outcome.emplace(std::move(result));
      }
    }
    done.notify_all();
    if (then) std::move(then)(std::move(result));
  }
};

std::string describe_failure(std::exception_ptr failure);

template <class T, class F>
class FunctionJob final : public Job {
 public:
  FunctionJob(F work, std::shared_ptr<JoinState<T>> state)
      : work_(std::move(work)), state_(std::move(state)) {}
  ~FunctionJob() override {
    if (state_) state_->finish(make_error("the job was dropped before it ran"));
  }
  void run() override {
    auto state = std::move(state_);
    try {
      if constexpr (std::is_void_v<T>) {
        work_();
        state->finish(Result<T>());
      } else {
        state->finish(Result<T>(work_()));
      }
    } catch (...) {
      state->finish(make_error("the job ended abnormally: " + describe_failure(std::current_exception())));
    }
  }

 private:
  F work_;
  std::shared_ptr<JoinState<T>> state_;
};

}  // namespace detail

// Says how a job ended: its value, or an Error when it threw or was dropped unrun.
// Dropping the handle detaches the job.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

  // Blocks the calling thread until the job has ended.
  Result<T> wait() {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->outcome.has_value(); });
    return std::move(*state_->outcome);
  }

  // Runs `then` with the outcome once the job has ended, on the thread that ended it (or at
  // once, here, when it already has). Use instead of wait() where no thread may block.
  void then(OnceFunction<void(Result<T>)> then) {
    std::unique_lock lock(state_->mutex);
    if (state_->outcome) {
      auto outcome = std::move(*state_->outcome);
      lock.unlock();
      std::move(then)(std::move(outcome));
      return;
    }
    state_->continuation = std::move(then);
  }

 private:
  std::shared_ptr<detail::JoinState<T>> state_;
};

class Runtime {
 public:
  Runtime();

  // Runs `work` as a task of the asynchronous runtime.
  template <class F>
  auto spawn(F work) {
    return submit(tasks_, std::move(work));
  }

  // Runs `work` on the blocking pool, for work that blocks its thread (dialogs, file copies).
  template <class F>
  auto spawn_blocking(F work) {
    return submit(blocking_, std::move(work));
  }

 private:
  template <class F>
  static auto submit(WorkerPool& pool, F work) {
    using T = std::invoke_result_t<F&>;
    auto state = std::make_shared<detail::JoinState<T>>();
    pool.submit(std::make_unique<detail::FunctionJob<T, F>>(std::move(work), state));
    return JoinHandle<T>(std::move(state));
  }

  WorkerPool tasks_;
  WorkerPool blocking_;
};

}  // namespace shell
