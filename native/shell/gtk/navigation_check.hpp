#pragma once
// When the navigation hook can be asked about a target without ever being asked about a
// sub-frame. The engine's navigation decision fires for every frame and does not say which;
// the web process knows when the request is made, its response decision does, and its load
// failures are reported for the main frame only.

#include <string_view>

#include "shell/url.hpp"

namespace shell::gtk {

enum class NavigationCheck {
  // The request leaves the machine (http, https): asked at the proposal, and a refusal keeps
  // the main frame's request from being sent at all (request_hold.hpp).
  before_request,
  // Nothing leaves the machine before the response (data:, blob:, file:, the private
  // scheme), whose decision knows the main frame's main resource.
  at_response,
  // The engine cannot show the target (mailto:, tel:, unknown schemes): the main frame's
  // attempt fails with "cannot show" and that failure, reported for the main frame alone,
  // is when the hook hears of it. Nothing was loaded, so the page stays either way.
  at_failure,
  // No request, no response and no failure tell the frames apart (about:blank, about:srcdoc):
  // never the hook's business.
  never,
};

NavigationCheck navigation_check(const url::Url& target, std::string_view private_scheme);

}  // namespace shell::gtk
