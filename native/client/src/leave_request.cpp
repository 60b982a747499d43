#include "leave_request.hpp"

#include "config.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

// One expression, run at once in the page. An editor that takes the event over confirms
// through detail.complete once its work is saved; a page without that listener still gets
// its own beforeunload handlers run before the page confirms by itself. The page's confirm
// may be the dialog facility's, which answers with a promise: truthy, so it confirms at once.
constexpr const char* kScriptHead = R"JS((() => {
  const complete = () => {
    const call = window.__SHELL__.core.invoke("native_leave_complete", { nonce: )JS";
constexpr const char* kScriptTail = R"JS( });
    call.catch((error) => window.alert("The workspace stayed open. " + String(error)));
    return call;
  };
  const leave = new CustomEvent("quenlix:native-leave", { cancelable: true, detail: { complete } });
  if (!window.dispatchEvent(leave)) return;
  const unload = new Event("beforeunload", { cancelable: true });
  if (!window.dispatchEvent(unload)) {
    window.alert("Save your changes or discard them in the editor before closing or reloading Quenlix.");
    return;
  }
  if (window.confirm("Continue closing or reloading Quenlix? Make sure your work has finished saving.")) complete();
})())JS";

}  // namespace

std::string leave_confirmation_script(const std::string& nonce) {
  return kScriptHead + shell::Json(nonce).dump() + kScriptTail;
}

bool request_native_leave(const shell::WebviewWindow& window, LeaveKind kind) {
  if (window.label() != kMainWindowLabel) return false;
  // The shell reads the URL from the document that the top frame committed, so there is none
  // only while the web view has shown no page yet: no page can hold work, and none could be
  // asked, so the action goes on.
  auto page = window.url();
  if (!page) return false;
  if (!is_workspace_page(*page)) return false;

  auto app = window.app_handle();
  auto nonce = begin_leave_request(*native_leave_state(app), page->href(), kind);
  if (!nonce) return true;
  if (!window.evaluate_script(leave_confirmation_script(*nonce))) {
    // The request stays recorded: a page that already holds its nonce can still confirm.
    app.show_message(kStayedOpenTitle, kStayedOpenText);
  }
  return true;
}

}  // namespace quenlix
