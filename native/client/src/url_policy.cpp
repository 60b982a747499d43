/*
 * Sorts URLs into the connection screen, the workspace and the outside world, and applies that
 * sorting in window main's two hooks. Outside links go to the system's opener, while the window
 * itself is kept off them.
 */
#include "url_policy.hpp"

#include "config.hpp"
#include "shell/fatal.hpp"

namespace quenlix {

namespace {

void open_outside(const shell::AppHandle& app, const shell::url::Url& target) {
  // The system's own handler decides; a link it cannot open is dropped without a word.
  (void)app.open_url(target.href());
}

}  // namespace

shell::url::Url workspace_url() {
  auto url = shell::url::Url::parse(std::string("https://") + workspace_host() + "/app");
  if (!url) shell::fatal_exit("fixed HTTPS origin");
  return std::move(*url);
}

bool is_external_url(const shell::url::Url& url) {
  const auto& scheme = url.scheme();
  if (scheme.empty()) return false;
  // ftp, file, tel and the like all fail here.
  if (scheme != "mailto" && scheme != "https" && scheme != "http") return false;
  if (!url.username().empty()) return false;
  return url.password().empty();
}

bool is_workspace_url(const shell::url::Url& url) {
  if (!url.username().empty() || !url.password().empty()) return false;
  // Origins compare scheme, host and port: :443 matches the workspace while :8443 and plain http
  // do not, and a blob URL takes its inner origin.
  return url.origin() == workspace_url().origin();
}

bool is_workspace_page(const shell::url::Url& page) {
  // The https check drops blob URLs, which pass is_workspace_url by their origin.
  return is_workspace_url(page) && page.scheme() == "https";
}

bool is_main_on_workspace(const shell::WebviewWindow& window, const shell::url::Url& page) {
  return window.label() == kMainWindowLabel && is_workspace_page(page);
}

bool handle_navigation(const shell::AppHandle& app, const shell::url::Url& target) {
  if (is_app_url(target)) return true;
  if (is_workspace_url(target)) return true;
  // An outside link is opened by the system, but the navigation is still refused.
  if (is_external_url(target)) open_outside(app, target);
  return false;
}

shell::NewWindowResponse handle_new_window(const shell::AppHandle& app, const shell::url::Url& target) {
  if (is_workspace_url(target)) return shell::NewWindowResponse::allow;
  if (is_external_url(target)) open_outside(app, target);
  return shell::NewWindowResponse::deny;
}

}  // namespace quenlix
