#pragma once
// What the JSON reader's tests and fuzz target hold its values to.

#include "shell/ipc.hpp"

namespace shell::testing_support {

// Equal values with equal kinds at every level (operator== alone takes 1 and 1.0 as equal).
inline bool same_json(const Json& a, const Json& b) {
  if (a.type() != b.type() || a != b) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_json(a[i], b[i])) return false;
    }
  }
  if (a.is_object()) {
    for (auto item = a.begin(); item != a.end(); ++item) {
      if (!same_json(item.value(), b.at(item.key()))) return false;
    }
  }
  return true;
}

}  // namespace shell::testing_support
