#include "shell/arguments.hpp"
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

constexpr std::string_view kPageFunctions =
    R"JS(    message: (message, options = {}) => invoke("message", { ...options, message: String(message) }),
    save: (options = {}) => invoke("save", options),
)JS";

// The page's alert and confirm become the facility's message dialog: alert returns at once,
// and confirm, which cannot block here, answers with a promise.
constexpr std::string_view kPageScript = R"JS(  window.alert = (message) => {
    invoke("message", { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) =>
    invoke("message", { message: String(message), buttons: "ok-cancel" }).then((answer) => answer === "ok");
)JS";

void message(Invoke& call) {
  auto app = call.window.app_handle();
  auto message = string_argument(call, "message");
  if (!message) return call.responder.reject(message.error().message);
  auto title = string_argument(call, "title");
  app.show_message(title ? *title : app.context().config.identity.product_name, *message);
  // The message dialog has one button and is not waited for.
  call.responder.resolve("ok");
}

void save(Invoke& call) {
  auto app = call.window.app_handle();
  auto name = string_argument(call, "defaultPath");
  auto suggested = name ? *name : std::string();
  app.runtime().spawn_blocking([app, suggested, responder = std::move(call.responder)]() mutable {
    auto chosen = app.save_file_dialog(suggested);
    if (!chosen) return responder.reject(chosen.error().message);
    *chosen ? responder.resolve(**chosen) : responder.resolve(nullptr);
  });
}

}  // namespace

// Both dialogs show the user what happens and let the user decide.
Facility dialog_facility() {
  return {.name = "dialog",
          .commands = {{"message", true, message}, {"save", true, save}},
          .page_member = "dialog",
          .page_functions = kPageFunctions,
          .page_script = kPageScript};
}

Plugin dialog() { return plugin_of(dialog_facility()); }

}  // namespace shell::facilities
