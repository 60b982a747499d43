#include "shell/arguments.hpp"
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// Clicks on web, mail and telephone links that ask for a new window, or are made with Ctrl
// or Shift, would open a browser window inside the program; the system should open them.
constexpr const char* kClickScript = R"JS((() => {
  const core = window.__SHELL__ && window.__SHELL__.core;
  if (!core) return;
  const opened = new Set(["http:", "https:", "mailto:", "tel:"]);
  document.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || !(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let address;
    try {
      address = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!opened.has(address.protocol)) return;
    event.preventDefault();
    core.invoke("plugin:opener|open_url", { url: address.href }).catch(() => {});
  });
})();)JS";

bool openable(const url::Url& target) {
  const auto& scheme = target.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

Plugin opener() {
  Plugin plugin;
  plugin.name = "opener";
  plugin.page_script = kClickScript;
  plugin.dispatch = [](Invoke&& call) {
    if (call.command != "open_url") return false;
    auto text = string_argument(call, "url");
    if (!text) return call.responder.reject(text.error().message), true;
    auto target = url::Url::parse(*text);
    if (!target || !openable(*target)) return call.responder.reject("cannot open " + *text), true;
    auto opened = call.window.app_handle().open_url(target->href());
    opened ? call.responder.resolve(nullptr) : call.responder.reject(opened.error().message);
    return true;
  };
  return plugin;
}

}  // namespace shell::facilities
