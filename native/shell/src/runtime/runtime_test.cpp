#include "shell/runtime.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

namespace shell {
namespace {

TEST(Runtime, JoinHandleReportsValueFailureAndDrop) {
  Runtime runtime;
  EXPECT_EQ(*runtime.spawn([] { return 42; }).wait(), 42);
  EXPECT_TRUE(runtime.spawn_blocking([] {}).wait().ok());

  auto thrown = runtime.spawn([]() -> int { throw std::runtime_error("disk full"); }).wait();
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error().message, "the job ended abnormally: disk full");

  // A pool that stops while a job waits in its queue drops that job.
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto pool = std::make_unique<WorkerPool>("test", 1);
  pool->submit(std::make_unique<detail::FunctionJob<void, std::function<void()>>>(
      [gate] { gate.wait(); }, std::make_shared<detail::JoinState<void>>()));
  auto state = std::make_shared<detail::JoinState<int>>();
  auto queued = [] { return 1; };
  pool->submit(std::make_unique<detail::FunctionJob<int, decltype(queued)>>(queued, state));
  std::thread stopper([&] { pool.reset(); });
  auto dropped = JoinHandle<int>(state).wait();
  release.set_value();
  stopper.join();
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error().message, "the job was dropped before it ran");
}

TEST(Runtime, ContinuationRunsOnceWhenTheJobEnds) {
  Runtime runtime;
  std::promise<int> seen;
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto handle = runtime.spawn([gate] {
    gate.wait();
    return 7;
  });
  handle.then([&](Result<int> r) { seen.set_value(*r); });
  release.set_value();
  EXPECT_EQ(seen.get_future().get(), 7);

  std::promise<int> late;
  auto done = runtime.spawn([] { return 8; });
  (void)runtime.spawn([] {}).wait();
  done.then([&](Result<int> r) { late.set_value(*r); });
  EXPECT_EQ(late.get_future().get(), 8);
}

TEST(Runtime, BlockingJobsDoNotQueueBehindEachOther) {
  Runtime runtime;
  std::promise<void> first_started;
  std::promise<void> release;
  auto gate = release.get_future().share();
  auto first = runtime.spawn_blocking([&, gate] {
    first_started.set_value();
    gate.wait();
  });
  first_started.get_future().wait();
  // With the first job blocked, a second one still gets a thread of its own.
  EXPECT_TRUE(runtime.spawn_blocking([] {}).wait().ok());
  release.set_value();
  EXPECT_TRUE(first.wait().ok());
}

// The last owner of a runtime may be one of its own jobs: the pool it runs on is then destroyed
// on that pool's thread, which must not join itself (std::terminate) or touch the freed pool.
TEST(Runtime, JobMayReleaseTheLastReferenceToItsRuntime) {
  for (int round = 0; round < 20; ++round) {
    std::promise<void> freed;
    struct Owner {
      std::promise<void>* freed;
      std::shared_ptr<Runtime> runtime;
      ~Owner() {
        runtime.reset();
        if (freed) freed->set_value();
      }
      Owner(std::promise<void>* f, std::shared_ptr<Runtime> r) : freed(f), runtime(std::move(r)) {}
      Owner(Owner&& other) noexcept
          : freed(std::exchange(other.freed, nullptr)), runtime(std::move(other.runtime)) {}
    };
    auto runtime = std::make_shared<Runtime>();
    auto& pool_of_job = *runtime;
    std::promise<void> release;
    auto gate = release.get_future().share();
    auto handle =
        (round % 2 ? pool_of_job.spawn_blocking([owner = Owner(&freed, runtime), gate] { gate.wait(); })
                   : pool_of_job.spawn([owner = Owner(&freed, runtime), gate] { gate.wait(); }));
    runtime.reset();
    release.set_value();
    EXPECT_TRUE(handle.wait().ok());
    freed.get_future().wait();
  }
}

}  // namespace
}  // namespace shell
