#pragma once
// The plugin quenlix-print: one page command, print_current, that prints the page the calling
// web view shows, for workspace pages only. The menu's Print does not go through it.

#include "shell/app.hpp"
#include "shell/url.hpp"

namespace quenlix {

shell::Plugin init_print_plugin();

// Starts print_current as a task and reports it handled; any other name stays unhandled.
bool dispatch_print_command(shell::Invoke&& call);

// The body of print_current: null once the print request was made, else the sentence or the
// shell's error text.
shell::Result<shell::Json> print_current(const shell::WebviewWindow& window);

// https, the workspace host exactly, port 443, no user name and no password.
bool is_workspace_origin(const shell::url::Url& url);

}  // namespace quenlix
