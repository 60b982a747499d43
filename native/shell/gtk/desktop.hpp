#pragma once
// The system around the windows: URL handlers, message boxes, monitors.

#include <string>
#include <vector>

#include "shell/backend.hpp"

namespace shell::gtk {

Status open_with_default_handler(const std::string& uri);
void show_message_dialog(const std::string& title, const std::string& text);
std::vector<Rect> work_areas();
bool display_places_windows();

}  // namespace shell::gtk
