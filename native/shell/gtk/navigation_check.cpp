#include "navigation_check.hpp"

#include <array>

namespace shell::gtk {

NavigationCheck navigation_check(const url::Url& target, std::string_view private_scheme) {
  static constexpr std::array<std::string_view, 5> kWithResponse = {"http", "https", "data",
                                                                    "blob", "file"};
  const std::string& scheme = target.scheme();
  if (scheme == private_scheme) return NavigationCheck::at_response;
  for (std::string_view known : kWithResponse) {
    if (scheme == known) return NavigationCheck::at_response;
  }
  if (scheme == "about") {
    return target.pathname() == "srcdoc" ? NavigationCheck::never : NavigationCheck::at_proposal;
  }
  return NavigationCheck::at_failure;
}

}  // namespace shell::gtk
