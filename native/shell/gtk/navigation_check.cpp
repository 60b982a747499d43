/*
 * Chooses by scheme when the navigation hook may be asked about a target. http and https are asked
 * before the request; the private scheme, data, blob and file at the response; about never;
 * anything else at failure.
 */
#include "navigation_check.hpp"

#include <array>

namespace shell::gtk {

NavigationCheck navigation_check(const url::Url& target, std::string_view private_scheme) {
  static constexpr std::array<std::string_view, 3> kLocal = {"data", "blob", "file"};
  const std::string& scheme = target.scheme();
  if (scheme == "http" || scheme == "https") return NavigationCheck::before_request;
  if (scheme == private_scheme) return NavigationCheck::at_response;
  for (std::string_view local : kLocal) {
    if (scheme == local) return NavigationCheck::at_response;
  }
  if (scheme == "about") return NavigationCheck::never;
  return NavigationCheck::at_failure;
}

}  // namespace shell::gtk
