#include "open_external.hpp"

#include "url_policy.hpp"

namespace quenlix {

namespace {

// The system's own error is not passed on: the page gets this sentence alone.
constexpr const char* kLinkNotOpened = "The link could not be opened. Try again.";

}  // namespace

CommandResult open_external(const shell::WebviewWindow& window, const std::string& url) {
  auto page = window.url();
  if (!page) return shell::make_error("The workspace is unavailable.");
  if (!is_main_on_workspace(window, *page)) {
    return shell::make_error("Open references from your Quenlix workspace.");
  }
  auto link = shell::url::Url::parse(url);
  if (!link) return shell::make_error("This link is invalid.");
  if (!is_external_url(*link)) return shell::make_error("This link cannot be opened in the browser.");
  // The parser's normalised text goes to the system, not the text as the page wrote it.
  if (!window.app_handle().open_url(link->href())) return shell::make_error(kLinkNotOpened);
  return shell::Json(nullptr);
}

}  // namespace quenlix
