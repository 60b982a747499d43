#pragma once
// A move-only callable that runs at most once, for work handed to another thread or called
// back later: posted closures, completions and replies. It may own move-only values (a
// Responder, a unique_ptr) that std::function cannot hold. Calling it consumes it: the callable
// is destroyed when the call returns, and an empty one is false.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace shell {

template <class Signature>
class OnceFunction;

template <class R, class... Args>
class OnceFunction<R(Args...)> {
 public:
  OnceFunction() = default;
  OnceFunction(std::nullptr_t) {}  // NOLINT: as std::function, an empty one from nullptr
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, OnceFunction> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
      OnceFunction(F&& callable)  // NOLINT: converts from any callable, as std::function does
      : callable_(std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(callable))) {}

  OnceFunction(OnceFunction&&) noexcept = default;
  OnceFunction& operator=(OnceFunction&&) noexcept = default;
  OnceFunction(const OnceFunction&) = delete;
  OnceFunction& operator=(const OnceFunction&) = delete;

  explicit operator bool() const { return callable_ != nullptr; }

  // Runs the callable and destroys it; the OnceFunction is empty afterwards.
  R operator()(Args... args) && {
    auto callable = std::move(callable_);
    return callable->call(std::forward<Args>(args)...);
  }

 private:
  struct Callable {
    virtual ~Callable() = default;
    virtual R call(Args&&... args) = 0;
  };
  template <class F>
  struct Holder final : Callable {
    template <class G>
    explicit Holder(G&& g) : f(std::forward<G>(g)) {}
    R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
    F f;
  };

  std::unique_ptr<Callable> callable_;
};

}  // namespace shell
