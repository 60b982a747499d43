#include "shell/ipc.hpp"

namespace shell {

Responder::Responder(std::unique_ptr<ReplySink> sink, std::string command)
    : sink_(std::move(sink)), command_(std::move(command)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    drop_unanswered();
    sink_ = std::move(other.sink_);
    command_ = std::move(other.command_);
  }
  return *this;
}

Responder::~Responder() { drop_unanswered(); }

void Responder::resolve(const Json& value) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink->send(true, value.dump());
}

void Responder::reject(const std::string& message) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink->send(false, Json(message).dump());
}

void Responder::drop_unanswered() {
  if (sink_) reject("command " + command_ + " ended without an answer");
}

}  // namespace shell
