/*
 * Tests Guarded. A lock works through normal use, and a lock taken while an exception is already
 * unwinding does not poison the value. An exception thrown while a lock is held poisons it for
 * good, and two threads' increments under the lock are never lost.
 */
#include "shell/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace shell {
namespace {

TEST(Guarded, AFailureInsideTheLockPoisonsTheValueForGood) {
  Guarded<std::string> value("kept");
  {
    auto lock = value.lock();
    ASSERT_TRUE(lock);
    **lock += " and changed";
  }
  EXPECT_EQ(**value.lock(), "kept and changed");

  // A failure that is already on its way when the lock is taken is not the holder's.
  try {
    struct Unwinding {
      Guarded<std::string>& value;
      ~Unwinding() { EXPECT_TRUE(value.lock()); }
    } unwinding{value};
    throw std::runtime_error("before the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.lock());

  EXPECT_THROW(
      {
        auto lock = value.lock();
        **lock = "half";
        throw std::runtime_error("inside the lock");
      },
      std::runtime_error);
  EXPECT_FALSE(value.lock());
  EXPECT_FALSE(value.lock());
}

TEST(Guarded, HoldersTakeTurns) {
  Guarded<long> counter(0);
  auto add = [&] {
    // The total below reaches 20000 only if every read-increment-write happens under the lock.
    for (int i = 0; i < 10000; ++i) ++**counter.lock();
  };
  std::thread other(add);
  add();
  other.join();
  EXPECT_EQ(**counter.lock(), 20000);
}

}  // namespace
}  // namespace shell
