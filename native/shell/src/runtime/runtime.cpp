/*
 * Builds the runtime's task and blocking worker pools and turns a caught exception into its
 * message.
 */
#include <algorithm>
#include <thread>

#include "shell/runtime.hpp"

namespace shell {

namespace {
// One reported core gives 2 threads and 16 give 8; a report of 0 (unknown) gives 2.
std::size_t task_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8); }
constexpr std::size_t kBlockingThreads = 64;
}  // namespace

Runtime::Runtime() : tasks_("shell-task", task_threads()), blocking_("shell-blocking", kBlockingThreads) {}

namespace detail {

std::string describe_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace detail
}  // namespace shell
