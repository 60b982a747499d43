#include "open_external.hpp"

#include "config.hpp"
#include "url_policy.hpp"

namespace quenlix {

std::string link_error_message(const shell::Error&) { return "The link could not be opened. Try again."; }

CommandResult open_external(const shell::WebviewWindow& window, const std::string& url) {
  auto page = window.url();
  if (!page) return shell::make_error("The workspace is unavailable.");
  if (window.label() != main_window_label || page->scheme() != "https" || !is_workspace_url(*page)) {
    return shell::make_error("Open references from your Quenlix workspace.");
  }
  auto link = shell::url::Url::parse(url);
  if (!link) return shell::make_error("This link is invalid.");
  if (!is_external_url(*link)) return shell::make_error("This link cannot be opened in the browser.");
  // The parser's normalised text goes to the system, not the text as the page wrote it.
  if (auto opened = window.app_handle().open_url(link->href()); !opened) {
    return shell::make_error(link_error_message(opened.error()));
  }
  return shell::Json(nullptr);
}

}  // namespace quenlix
