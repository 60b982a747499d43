#pragma once
// Which place a URL belongs to: the connection screen, the workspace, or the outside world;
// and the two hooks that keep window main on the first two.

#include "build_settings.hpp"
#include "shell/app.hpp"
#include "shell/local_origin.hpp"
#include "shell/url.hpp"

namespace quenlix {

// https://<workspace host>/app, parsed; a failure is fatal ("fixed HTTPS origin").
shell::url::Url workspace_url();

bool is_external_url(const shell::url::Url& url);
// The connection screen's origin is the shell's local origin; its plain-http form is not served
// by this build.
inline bool is_app_url(const shell::url::Url& url) { return shell::is_local_origin(url); }
bool is_workspace_url(const shell::url::Url& url);
// A page of the workspace over https: the only page that workspace commands answer.
bool is_workspace_page(const shell::url::Url& page);
// Window main showing a workspace page, `page` being its current URL.
bool is_main_on_workspace(const shell::WebviewWindow& window, const shell::url::Url& page);

// The navigation hook of window main: true lets the navigation go on.
bool handle_navigation(const shell::AppHandle& app, const shell::url::Url& target);
// The new-window hook of window main.
shell::NewWindowResponse handle_new_window(const shell::AppHandle& app, const shell::url::Url& target);

}  // namespace quenlix
