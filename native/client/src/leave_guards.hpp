#pragma once
// The guards that hold the close of window main and the application's exit requests back
// until the workspace page has confirmed them.

#include "shell/app.hpp"

namespace quenlix {

// The window-event handler: acts on close requests of window main only.
void handle_window_event(const shell::WebviewWindow& window, shell::WindowEvent& event);
// The run-event handler: acts on exit requests only, whatever their exit code.
void handle_app_event(const shell::AppHandle& app, shell::RunEvent& event);

}  // namespace quenlix
