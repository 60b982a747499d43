/*
 * Builds each facility's page scripts and command dispatcher from its description. facility_script
 * wraps a body in a function that returns unless window.__SHELL__ and its core exist, and gives
 * that body an invoke that prefixes the facility's name. page_api uses it to freeze the facility's
 * functions under its page member.
 */
#include <algorithm>

#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// Every script of a facility runs only where the bridge exists, with the facility's own
// invoke in scope.
std::string facility_script(std::string_view name, std::string_view body) {
  std::string script = "(() => {\n  const shell = window.__SHELL__;\n  if (!shell || !shell.core) return;\n";
  // For facility "fs" and command "exists", the bridge receives "plugin:fs|exists".
  script += "  const invoke = (command, args) => shell.core.invoke(\"plugin:";
  script += name;
  script += "|\" + command, args);\n";
  script += body;
  script += "})();";
  return script;
}

std::string page_api(const Facility& facility) {
  std::string body = "  shell.";
  body += facility.page_member;
  body += " = Object.freeze({\n";
  body += facility.page_functions;
  body += "  });\n";
  return facility_script(facility.name, body);
}

}  // namespace

std::vector<Facility> stock_facilities() {
  return {dialog_facility(), file_system_facility(), opener_facility(), window_state_facility()};
}

Plugin plugin_of(Facility facility) {
  Plugin plugin;
  plugin.name = facility.name;
  if (facility.page_script) plugin.page_script = facility_script(facility.name, *facility.page_script);
  // The commands move into the dispatcher. A name with no matching command returns false and runs
  // nothing.
  plugin.dispatch = [commands = std::move(facility.commands)](Invoke&& call) {
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const FacilityCommand& known) { return known.name == call.command; });
    if (command == commands.end()) return false;
    command->run(call);
    return true;
  };
  return plugin;
}

std::vector<std::string> page_apis() {
  std::vector<std::string> scripts;
  for (const auto& facility : stock_facilities()) scripts.push_back(page_api(facility));
  return scripts;
}

}  // namespace shell::facilities
