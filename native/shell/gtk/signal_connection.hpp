#pragma once
// A signal handler that is disconnected when this object is destroyed. It holds only a weak
// reference to the instance, so it neither keeps the instance alive nor touches it once gone.

#include <glib-object.h>

namespace shell::gtk {

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                   GConnectFlags flags = GConnectFlags(0));
  SignalConnection(SignalConnection&& other) noexcept;
  SignalConnection& operator=(SignalConnection&& other) noexcept;
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection();

  void disconnect();

 private:
  GWeakRef instance_{};
  gulong handler_id_ = 0;
};

}  // namespace shell::gtk
