/*
 * Builds the configuration context on its own thread, builds the app on the GTK backend, exits
 * fatally with the build error's message if that fails, then runs the event loop.
 */
#include "run.hpp"

#include "assembly.hpp"
#include "context.hpp"
#include "context_thread.hpp"
#include "leave_guards.hpp"
#include "shell/fatal.hpp"
#include "shell/gtk_backend.hpp"

namespace quenlix {

void run() {
  auto builder = assemble();
  auto files = builtin_files();
  auto context = build_context_on_thread([files] { return build_context(files); });
  auto app = builder.build(std::move(context), shell::make_gtk_backend());
  if (!app) shell::fatal_exit("Quenlix native runtime could not start: " + app.error().message);
  app->run(handle_app_event);
}

}  // namespace quenlix
