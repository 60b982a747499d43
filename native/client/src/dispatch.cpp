/*
 * Routes each page command to its body by exact name, through a fixed table that is checked at
 * compile time against the manifest's command list. Quick commands read their arguments and answer
 * inside the channel's handler. Open-workspace, export-finish and leave-complete are moved into
 * runtime tasks that answer when done. Each body reads its named arguments in order, and the first
 * argument error becomes the reply. A name with no route returns false so the channel can report
 * it.
 */
#include "dispatch.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "exports/export_commands.hpp"
#include "exports/export_save.hpp"
#include "native_leave_complete.hpp"
#include "open_external.hpp"
#include "open_workspace.hpp"
#include "quenlix_commands.hpp"
#include "shell/arguments.hpp"

namespace quenlix {

namespace {

// Gives exactly one answer: the value on success, or the error message on failure.
void answer(shell::Responder& responder, const CommandResult& result) {
  result ? responder.resolve(*result) : responder.reject(result.error().message);
}

// Reads the parameters and runs the body at once, inside the channel's handler.
template <CommandResult (*body)(const shell::Invoke&)>
bool run_now(shell::Invoke& call) {
  answer(call.responder, body(call));
  return true;
}

// Moves the call into a task of the runtime; the task answers when it ends. Nobody waits for
// the task, so its join handle is dropped.
template <void (*task)(shell::Invoke)>
bool run_as_task(shell::Invoke& call) {
  shell::Runtime& runtime = call.window.app_handle().runtime();
  // The whole call, responder included, is moved into the task, so the channel's call is left
  // moved-from once this returns true.
  runtime.spawn([owned = std::move(call)]() mutable { task(std::move(owned)); });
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
  // The result holds a handle to the managed Exports, which is dereferenced twice below.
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
  // Arguments are read in order, so a bad offset is reported even when bytes would also fail.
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
  // Argument errors are answered through call.responder, before it is moved away below.
  auto reply = [&call](const CommandResult& result) { answer(call.responder, result); };
  auto state = shell::state_argument<Exports>(call, "state");
  if (!state) return reply(state.error());
  auto id = shell::string_argument(call, "id");
  if (!id) return reply(id.error());
  auto size = shell::u64_argument(call, "size");
  if (!size) return reply(size.error());
  // The responder moves into the completion callback, so export_finish answers later and this task
  // does not reply itself.
  export_finish(
      call.window, **state, *id, *size,
      [responder = std::move(call.responder)](CommandResult result) mutable { answer(responder, result); });
}

void open_workspace_task(shell::Invoke call) {
  // open_workspace answers through the callback whenever it finishes, which may be after this task
  // returns.
  open_workspace(call.window, [responder = std::move(call.responder)](CommandResult result) mutable {
    answer(responder, result);
  });
}

void native_leave_complete_task(shell::Invoke call) {
  // Runs the same body as a quick command would, but on a task instead of in the channel's
  // handler.
  answer(call.responder, native_leave_complete_command(call));
}

// One route per command of the program's manifest, whose generated constants name them: a
// command the manifest does not list does not compile, and one it lists without a route fails
// the check below.
struct Route {
  std::string_view command;
  bool (*run)(shell::Invoke& call);
};

// Four commands answer at once, and the other three run as tasks.
constexpr Route kRoutes[] = {
    {command::kExportBegin, run_now<export_begin_command>},
    {command::kExportChunk, run_now<export_chunk_command>},
    {command::kExportCancel, run_now<export_cancel_command>},
    {command::kOpenExternal, run_now<open_external_command>},
    {command::kOpenWorkspace, run_as_task<open_workspace_task>},
    {command::kExportFinish, run_as_task<export_finish_task>},
    {command::kNativeLeaveComplete, run_as_task<native_leave_complete_task>},
};

// Checks that the sizes are equal and that each manifest name appears exactly once, which also
// rules out extra routes. For example, a missing route gives a count of 0 and fails the
// static_assert.
constexpr bool routes_each_command_once() {
  if (std::size(kRoutes) != command::kAll.size()) return false;
  return std::ranges::all_of(command::kAll, [](std::string_view name) {
    return std::ranges::count(kRoutes, name, &Route::command) == 1;
  });
}
static_assert(routes_each_command_once(), "each command of the program's manifest needs exactly one route");

}  // namespace

// A linear search over seven routes. call is passed as an lvalue, so a route could decline and
// leave it whole, but every listed route returns true.
bool dispatch_command(shell::Invoke&& call) {
  for (const Route& route : kRoutes) {
    // Names are unique by the compile-time check, so at most one route matches.
    if (call.command == route.command) return route.run(call);
  }
  return false;
}

}  // namespace quenlix
