/*
 * Supplies the page-side script of each of the four facilities as fixed text, in the order dialog,
 * fs, opener, window-state. Each script is a function run at once that does nothing when
 * window.__SHELL__ is absent. Otherwise it freezes its functions under one member of that object
 * and routes every call through shell.core.invoke in the "plugin:<name>|<command>" form.
 */
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// Each adds its functions under a member of its own, and only where the bridge exists.
constexpr const char* kDialogApi = R"JS((() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  const invoke = (command, args) => shell.core.invoke("plugin:dialog|" + command, args);
  shell.dialog = Object.freeze({
    message: (message, options = {}) => invoke("message", { ...options, message: String(message) }),
    save: (options = {}) => invoke("save", options),
  });
})();)JS";

constexpr const char* kFileSystemApi = R"JS((() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  const invoke = (command, args) => shell.core.invoke("plugin:fs|" + command, args);
  shell.fs = Object.freeze({
    readTextFile: (path) => invoke("read_text_file", { path }),
    writeTextFile: (path, contents) => invoke("write_text_file", { path, contents }),
    exists: (path) => invoke("exists", { path }),
  });
})();)JS";

// Unlike the others, this script names its single command in full instead of going through a local
// invoke.
constexpr const char* kOpenerApi = R"JS((() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  shell.opener = Object.freeze({
    openUrl: (url) => shell.core.invoke("plugin:opener|open_url", { url: String(url) }),
  });
})();)JS";

constexpr const char* kWindowStateApi = R"JS((() => {
  const shell = window.__SHELL__;
  if (!shell) return;
  const invoke = (command, args) => shell.core.invoke("plugin:window-state|" + command, args);
  shell.windowState = Object.freeze({
    saveWindowState: () => invoke("save_window_state", {}),
    restoreState: (label) => invoke("restore_state", { label }),
    filename: () => invoke("filename", {}),
  });
})();)JS";

}  // namespace

// The strings are copied into a new vector on each call.
std::vector<std::string> page_apis() { return {kDialogApi, kFileSystemApi, kOpenerApi, kWindowStateApi}; }

}  // namespace shell::facilities
