#include "dispatch.hpp"

#include <memory>

#include "open_external.hpp"
#include "open_workspace.hpp"
#include "shell/arguments.hpp"

namespace quenlix {

namespace {

void answer(shell::Responder& responder, const CommandResult& result) {
  result ? responder.resolve(*result) : responder.reject(result.error().message);
}

// Reads the parameters and runs the body at once, inside the channel's handler.
template <class Body>
bool run_now(shell::Invoke& call, Body body) {
  answer(call.responder, body(call));
  return true;
}

// Moves the call into a task of the runtime; the task answers when its body ends. Nobody
// waits for the task, so its join handle is dropped.
template <class Body>
bool run_as_task(shell::Invoke& call, Body body) {
  auto owned = std::make_shared<shell::Invoke>(std::move(call));
  owned->window.app_handle().runtime().spawn([owned, body] { body(std::move(*owned)); });
  return true;
}

CommandResult open_external_command(const shell::Invoke& call) {
  auto url = shell::string_argument(call, "url");
  if (!url) return url.error();
  return open_external(call.window, *url);
}

}  // namespace

bool dispatch_command(shell::Invoke&& call) {
  if (call.command == "open_external") return run_now(call, open_external_command);
  if (call.command == "open_workspace") {
    return run_as_task(call, [](shell::Invoke owned) {
      open_workspace(owned.window, [responder = std::make_shared<shell::Responder>(std::move(owned.responder))](
                                       CommandResult result) { answer(*responder, result); });
    });
  }
  return false;
}

}  // namespace quenlix
