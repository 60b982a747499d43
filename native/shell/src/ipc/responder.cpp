#include "shell/ipc.hpp"

namespace shell {

std::string rejection_json(const std::string& message) {
  return Json(message).dump(-1, ' ', false, Json::error_handler_t::replace);
}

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
  std::string text;
  try {
    text = value.dump();
  } catch (const Json::type_error&) {
    // A string that is not UTF-8 (a file read in another encoding) has no JSON text; the
    // serialiser throws, and a throw must never reach the engine's callback.
    return reject("command " + command_ + " answered with text that is not valid UTF-8");
  }
  auto sink = std::move(sink_);
  sink->send(true, std::move(text));
}

void Responder::reject(const std::string& message) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink->send(false, rejection_json(message));
}

void Responder::drop_unanswered() {
  if (sink_) reject("command " + command_ + " ended without an answer");
}

}  // namespace shell
