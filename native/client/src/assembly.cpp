/*
 * Builds the application's shell builder in one chain. It registers the stock opener, file and
 * dialog facilities, then the print and navigation plugins and the managed export and leave state.
 * The command dispatcher, window-state, window and menu event handlers follow, with setup_app
 * last.
 */
#include "assembly.hpp"

#include "dispatch.hpp"
#include "exports/exports.hpp"
#include "leave_guards.hpp"
#include "menu_events.hpp"
#include "native_leave.hpp"
#include "navigation_plugin.hpp"
#include "print_plugin.hpp"
#include "setup.hpp"
#include "shell/facilities.hpp"

namespace quenlix {

shell::Builder assemble() {
  shell::Builder builder;
  builder.plugin(shell::facilities::opener())
      .plugin(shell::facilities::file_system())
      .plugin(shell::facilities::dialog())
      .plugin(init_print_plugin())
      .plugin(init_navigation_plugin())
      .manage(Exports())
      .manage<NativeLeave>()
      .invoke_handler(dispatch_command)
      .plugin(shell::facilities::window_state())
      .on_window_event(handle_window_event)
      .on_menu_event(handle_menu_event)
      .setup(setup_app);
  return builder;
}

}  // namespace quenlix
