#pragma once
// When the navigation hook can be asked about a target without ever being asked about a
// sub-frame. The engine's navigation decision fires for every frame and does not say which;
// its response decision does, and its load failures are reported for the main frame only.

#include <string_view>

#include "shell/url.hpp"

namespace shell::gtk {

enum class NavigationCheck {
  // The target gets a response decision, which knows the main frame's main resource.
  at_response,
  // No response decision ever comes (about:blank), so the proposal is the only chance.
  at_proposal,
  // The engine cannot show the target (mailto:, tel:, unknown schemes): the main frame's
  // attempt fails with "cannot show" and that failure, reported for the main frame alone,
  // is when the hook hears of it. Nothing was loaded, so the page stays either way.
  at_failure,
  // Only a sub-frame can load it (about:srcdoc): never the hook's business.
  never,
};

NavigationCheck navigation_check(const url::Url& target, std::string_view private_scheme);

}  // namespace shell::gtk
