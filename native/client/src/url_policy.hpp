#pragma once
// Which place a URL belongs to: the connection screen, the workspace, or the outside world;
// and the two hooks that keep window main on the first two.

#include "build_settings.hpp"
#include "shell/app.hpp"
#include "shell/url.hpp"

namespace quenlix {

// https://<workspace host>/app, parsed; a failure is fatal ("fixed HTTPS origin").
shell::url::Url workspace_url();

bool is_external_url(const shell::url::Url& url);
bool is_app_url(const shell::url::Url& url);
bool is_workspace_url(const shell::url::Url& url);

// The navigation hook of window main: true lets the navigation go on.
bool handle_navigation(const shell::AppHandle& app, const shell::url::Url& target);
// The new-window hook of window main.
shell::NewWindowResponse handle_new_window(const shell::AppHandle& app, const shell::url::Url& target);

}  // namespace quenlix
