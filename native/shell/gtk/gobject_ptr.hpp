#pragma once
// Owning pointer to a GObject. How it is made says who owns the reference it starts with:
// `adopt` takes over a reference the caller already owns (a "transfer full" return value),
// `retain` takes a new one (a "transfer none" value, or a floating widget, which it sinks).

#include <glib-object.h>

#include <utility>

namespace shell::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr retain(T* object) {
    if (object) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (T* old = std::exchange(object_, nullptr)) g_object_unref(old);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace shell::gtk
