#include "shell/arguments.hpp"
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// Clicks on web, mail and telephone links that ask for a new window, or are made with Ctrl
// or Shift, would open a browser window inside the program; the system should open them.
constexpr std::string_view kClickScript =
    R"JS(  const opened = new Set(["http:", "https:", "mailto:", "tel:"]);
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
    invoke("open_url", { url: address.href }).catch(() => {});
  });
)JS";

constexpr std::string_view kPageFunctions =
    R"JS(    openUrl: (url) => invoke("open_url", { url: String(url) }),
)JS";

bool openable(const url::Url& target) {
  const auto& scheme = target.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void open_url(Invoke& call) {
  auto text = string_argument(call, "url");
  if (!text) return call.responder.reject(text.error().message);
  auto target = url::Url::parse(*text);
  if (!target || !openable(*target)) return call.responder.reject("cannot open " + *text);
  auto opened = call.window.app_handle().open_url(target->href());
  opened ? call.responder.resolve(nullptr) : call.responder.reject(opened.error().message);
}

}  // namespace

// Any URL would reach the system's handlers, so the command is not harmless.
Facility opener_facility() {
  return {.name = "opener",
          .commands = {{"open_url", false, open_url}},
          .page_member = "opener",
          .page_functions = kPageFunctions,
          .page_script = kClickScript};
}

Plugin opener() { return plugin_of(opener_facility()); }

}  // namespace shell::facilities
