#include "shell/arguments.hpp"
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// The page's alert and confirm become the facility's message dialog: alert returns at once,
// and confirm, which cannot block here, answers with a promise.
constexpr const char* kDialogScript = R"JS((() => {
  const core = window.__SHELL__ && window.__SHELL__.core;
  if (!core) return;
  window.alert = (message) => {
    core.invoke("plugin:dialog|message", { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) =>
    core.invoke("plugin:dialog|message", { message: String(message), buttons: "ok-cancel" })
      .then((answer) => answer === "ok");
})();)JS";

}  // namespace

Plugin dialog() {
  Plugin plugin;
  plugin.name = "dialog";
  plugin.page_script = kDialogScript;
  plugin.dispatch = [](Invoke&& call) {
    auto app = call.window.app_handle();
    if (call.command == "message") {
      auto message = string_argument(call, "message");
      if (!message) return call.responder.reject(message.error().message), true;
      auto title = string_argument(call, "title");
      app.show_message(title ? *title : app.context().config.identity.product_name, *message);
      // The message dialog has one button and is not waited for.
      call.responder.resolve("ok");
      return true;
    }
    if (call.command == "save") {
      auto name = string_argument(call, "defaultPath");
      auto suggested = name ? *name : std::string();
      app.runtime().spawn_blocking([app, suggested, responder = std::move(call.responder)]() mutable {
        auto chosen = app.save_file_dialog(suggested);
        if (!chosen) return responder.reject(chosen.error().message);
        *chosen ? responder.resolve(**chosen) : responder.resolve(nullptr);
      });
      return true;
    }
    return false;
  };
  return plugin;
}

}  // namespace shell::facilities
