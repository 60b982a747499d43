#pragma once
// A value behind a mutex that remembers a holder's failure. When an exception leaves the
// locked region the value may be half-changed, so the value is marked poisoned and every
// later lock is refused instead of handing it out; the program answers with a message.

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace shell {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : lock_(std::move(other.lock_)),
          owner_(std::exchange(other.owner_, nullptr)),
          exceptions_(other.exceptions_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      // Marked before the mutex is released, so no other holder sees the value unmarked.
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    Lock(std::unique_lock<std::mutex> lock, Guarded& owner)
        : lock_(std::move(lock)), owner_(&owner), exceptions_(std::uncaught_exceptions()) {}

    std::unique_lock<std::mutex> lock_;
    Guarded* owner_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // The locked value, or none when an earlier holder failed while holding the lock.
  std::optional<Lock> lock() {
    std::unique_lock guard(mutex_);
    if (poisoned_) return std::nullopt;
    return Lock(std::move(guard), *this);
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_;
};

}  // namespace shell
