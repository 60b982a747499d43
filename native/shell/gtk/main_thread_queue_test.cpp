#include <memory>
#include <thread>

#include "engine_test_fixture.hpp"

namespace shell::gtk::testing {
namespace {

class PostTest : public EngineTest {};

TEST_F(PostTest, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
  bool ran = false;
  bool on_main = false;
  std::thread::id ran_on;
  ASSERT_TRUE(run_until(
      [&] {
        std::thread([&] {
          EXPECT_FALSE(backend_->on_main_thread());
          EXPECT_TRUE(backend_->post([&] {
            ran_on = std::this_thread::get_id();
            on_main = backend_->on_main_thread();
            ran = true;
          }));
        }).join();
      },
      [&] { return ran; }));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(on_main);
}

// A closure that holds the last reference to `token` shows by the token's life when it is
// destroyed: every closure goes, whether it ran, waited when the loop ended, or came late.
TEST_F(PostTest, EveryClosureIsDestroyedRunOrNot) {
  auto waiting = std::make_shared<int>(0);
  std::weak_ptr<int> waiting_seen = waiting;
  ASSERT_TRUE(run_until(
      [&] {
        // Queued behind the quit that ends this loop, so it never runs.
        EXPECT_TRUE(backend_->post([token = std::move(waiting)] { ADD_FAILURE() << "ran after quit"; }));
      },
      [] { return true; }));
  EXPECT_TRUE(waiting_seen.expired());

  auto late = std::make_shared<int>(0);
  std::weak_ptr<int> late_seen = late;
  std::thread([&] { EXPECT_FALSE(backend_->post([token = std::move(late)] {})); }).join();
  EXPECT_TRUE(late_seen.expired());
}

TEST_F(PostTest, QuitEndsTheLoopWithItsCode) {
  events_.ready = [&] { backend_->quit(7); };
  EXPECT_EQ(backend_->run(events_), 7);
}

}  // namespace
}  // namespace shell::gtk::testing
