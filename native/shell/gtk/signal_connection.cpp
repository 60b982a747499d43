/*
 * Owns one GObject signal handler and disconnects it on destruction, on being moved over, or on an
 * explicit disconnect. The instance is held only through a GWeakRef, taken strongly just while it
 * is used. No destroy notify is passed, so the handler's data is never freed here.
 */
#include "signal_connection.hpp"

#include <utility>

namespace shell::gtk {

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                                   GConnectFlags flags) {
  g_weak_ref_init(&instance_, instance);
  handler_id_ = g_signal_connect_data(instance, signal, handler, data, nullptr, flags);
}

// Members start zeroed, which GWeakRef accepts without init, so the move assignment can run on
// them and its disconnect returns at once.
SignalConnection::SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
  if (this == &other) return *this;
  disconnect();
  // A strong reference for the copy, released by g_autoptr at scope end; if the instance has
  // already gone, both weak refs end up empty.
  g_autoptr(GObject) instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
  g_weak_ref_set(&instance_, instance);
  handler_id_ = std::exchange(other.handler_id_, 0);
  g_weak_ref_set(&other.instance_, nullptr);
  return *this;
}

SignalConnection::~SignalConnection() {
  disconnect();
  g_weak_ref_clear(&instance_);
}

void SignalConnection::disconnect() {
  if (handler_id_ == 0) return;
  g_autoptr(GObject) instance = static_cast<GObject*>(g_weak_ref_get(&instance_));
  // A finalized instance has already dropped its handlers, so only a live one is disconnected.
  if (instance) g_signal_handler_disconnect(instance, handler_id_);
  handler_id_ = 0;
  g_weak_ref_set(&instance_, nullptr);
}

}  // namespace shell::gtk
