// libFuzzer target: any bytes as the window-state file's text. Whatever the reader keeps must lie
// in the ranges a window can have, and must read back unchanged from the text the writer makes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "window_state_store.hpp"

namespace {

using shell::WindowState;

// Applies the same bounds the reader enforces. A position must have both coordinates or neither,
// and minimized must be false, since the reader never takes that flag from the text.
bool in_range(const WindowState& s) {
  auto within = [](const std::optional<int>& v, int low, int high) {
    return !v || (*v >= low && *v <= high);
  };
  return s.width >= 1 && s.width <= 100000 && s.height >= 1 && s.height <= 100000 &&
         s.x.has_value() == s.y.has_value() && within(s.x, -1000000, 1000000) &&
         within(s.y, -1000000, 1000000) && !s.minimized;
}

// minimized is left out because the writer does not store it.
bool same(const WindowState& a, const WindowState& b) {
  return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y &&
         a.maximized == b.maximized && a.visible == b.visible && a.decorated == b.decorated &&
         a.fullscreen == b.fullscreen;
}

[[noreturn]] void fail(const char* what, const std::string& label) {
  std::fprintf(stderr, "window_state_fuzz: %s (entry \"%s\")\n", what, label.c_str());
  std::abort();
}

}  // namespace

// Parses the input and checks every kept entry. It then writes the entries out and parses that
// text again; the count, and each entry found by its label, must survive unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto states = shell::facilities::parse_window_states(text);
  for (const auto& [label, state] : states) {
    if (!in_range(state)) fail("an entry out of range was kept", label);
  }
  const auto back = shell::facilities::parse_window_states(shell::facilities::window_states_text(states));
  // A smaller count means an entry that had been kept was dropped on the second pass.
  if (back.size() != states.size()) fail("entries were lost on the way back", "");
  for (const auto& [label, state] : states) {
    auto found = back.find(label);
    if (found == back.end() || !same(found->second, state)) fail("an entry changed on the way back", label);
  }
  return 0;
}
