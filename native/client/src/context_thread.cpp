/*
 * Runs a context-building function on a POSIX thread of its own with an 8 MiB stack and blocks
 * until it finishes. The job struct is the only link between the two threads. The worker fills
 * either context or failure, and the caller reads it after the join. An exception in the build, or
 * a thread that cannot be created, ends the process.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

#include "shell/fatal.hpp"

namespace quenlix {

namespace {

// 8 × 1024 × 1024 = 8,388,608 bytes.
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
// Linux keeps 15 characters of a thread's name.
constexpr const char* kContextThreadName = "gen-config-ctx";

struct ContextJob {
  std::function<shell::Context()> build;
  std::optional<shell::Context> context;
  std::string failure;
};

void* build_on_this_thread(void* argument) {
  auto& job = *static_cast<ContextJob*>(argument);
  // The name has 14 characters, so it fits the 15-character limit without being cut.
  pthread_setname_np(pthread_self(), kContextThreadName);
  try {
    job.context = job.build();
  } catch (const std::exception& e) {
    job.failure = e.what();
  } catch (...) {
    job.failure = "unknown exception";
  }
  return nullptr;
}

}  // namespace

shell::Context build_context_on_thread(std::function<shell::Context()> build) {
  // job lives on this stack; the join below keeps it alive for the worker's whole run.
  ContextJob job{std::move(build), std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build_on_this_thread, &job);
  // Attributes are read when the thread is created, so they can be destroyed straight after.
  pthread_attr_destroy(&attributes);
  if (error != 0)
    shell::fatal_exit(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  // An empty context means the build threw, and in that case failure holds its text.
  if (!job.context) {
    shell::fatal_exit("thread '" + std::string(kContextThreadName) + "' failed: " + job.failure +
                      "\nthe generated configuration context failed while it was being created");
  }
  return std::move(*job.context);
}

}  // namespace quenlix
