#include "dispatch.hpp"

#include "exports/export_commands.hpp"
#include "exports/export_save.hpp"
#include "native_leave_complete.hpp"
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
  shell::Runtime& runtime = call.window.app_handle().runtime();
  runtime.spawn([owned = std::move(call), body]() mutable { body(std::move(owned)); });
  return true;
}

CommandResult native_leave_complete_command(const shell::Invoke& call) {
  auto nonce = shell::string_argument(call, "nonce");
  if (!nonce) return nonce.error();
  return native_leave_complete(call.window, *nonce);
}

CommandResult open_external_command(const shell::Invoke& call) {
  auto url = shell::string_argument(call, "url");
  if (!url) return url.error();
  return open_external(call.window, *url);
}

CommandResult export_begin_command(const shell::Invoke& call) {
  auto state = shell::state_argument<Exports>(call, "state");
  if (!state) return state.error();
  auto name = shell::string_argument(call, "name");
  if (!name) return name.error();
  return export_begin(call.window, **state, *name);
}

CommandResult export_chunk_command(const shell::Invoke& call) {
  auto state = shell::state_argument<Exports>(call, "state");
  if (!state) return state.error();
  auto id = shell::string_argument(call, "id");
  if (!id) return id.error();
  auto offset = shell::u64_argument(call, "offset");
  if (!offset) return offset.error();
  auto bytes = shell::bytes_argument(call, "bytes");
  if (!bytes) return bytes.error();
  return export_chunk(call.window, **state, *id, *offset, *bytes);
}

CommandResult export_cancel_command(const shell::Invoke& call) {
  auto state = shell::state_argument<Exports>(call, "state");
  if (!state) return state.error();
  auto id = shell::string_argument(call, "id");
  if (!id) return id.error();
  return export_cancel(call.window, **state, *id);
}

void export_finish_task(shell::Invoke call) {
  auto reply = [&call](const CommandResult& result) { answer(call.responder, result); };
  auto state = shell::state_argument<Exports>(call, "state");
  if (!state) return reply(state.error());
  auto id = shell::string_argument(call, "id");
  if (!id) return reply(id.error());
  auto size = shell::u64_argument(call, "size");
  if (!size) return reply(size.error());
  export_finish(
      call.window, **state, *id, *size,
      [responder = std::move(call.responder)](CommandResult result) mutable { answer(responder, result); });
}

}  // namespace

bool dispatch_command(shell::Invoke&& call) {
  if (call.command == "export_begin") return run_now(call, export_begin_command);
  if (call.command == "export_chunk") return run_now(call, export_chunk_command);
  if (call.command == "export_cancel") return run_now(call, export_cancel_command);
  if (call.command == "open_external") return run_now(call, open_external_command);
  if (call.command == "open_workspace") {
    return run_as_task(call, [](shell::Invoke owned) {
      open_workspace(owned.window, [responder = std::move(owned.responder)](CommandResult result) mutable {
        answer(responder, result);
      });
    });
  }
  if (call.command == "export_finish") return run_as_task(call, export_finish_task);
  if (call.command == "native_leave_complete") {
    return run_as_task(
        call, [](shell::Invoke owned) { answer(owned.responder, native_leave_complete_command(owned)); });
  }
  return false;
}

}  // namespace quenlix
