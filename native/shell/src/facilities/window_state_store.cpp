/*
 * Reads and writes saved window states as a JSON object keyed by window label, and decides where a
 * saved window may be put back. Parsing keeps only entries whose fields are in-range integers and
 * booleans, drops each bad entry on its own, and yields nothing for text that is not a JSON
 * object. Writing replaces the file through a temporary in a single rename.
 */
#include "window_state_store.hpp"

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include "shell/ipc.hpp"

namespace shell::facilities {

namespace {

// Larger than any display the program can meet; anything beyond is a damaged file.
constexpr int kLargestDimension = 100000;
constexpr int kFarthestPosition = 1000000;
// A window is only put where the user can grab its title bar.
constexpr int kTitleStripHeight = 32;

// The JSON parser keeps integers above the signed 64-bit range as unsigned ones; reading those
// as signed would wrap them into the range.
std::optional<int> integer_in(const Json& value, int low, int high) {
  // Floats, non-numbers and missing keys, which arrive as null, give no value.
  if (!value.is_number_integer()) return std::nullopt;
  constexpr auto kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > kLargestSigned) return std::nullopt;
  auto number = value.get<std::int64_t>();
  // The range is checked in 64 bits before narrowing, so the cast to int cannot lose digits.
  if (number < low || number > high) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<WindowState> parse_entry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  WindowState state;
  auto width = integer_in(entry.value("width", Json()), 1, kLargestDimension);
  auto height = integer_in(entry.value("height", Json()), 1, kLargestDimension);
  if (!width || !height) return std::nullopt;
  state.width = *width;
  state.height = *height;
  // If either coordinate is present, both are required: an entry with x alone is dropped whole.
  if (entry.contains("x") || entry.contains("y")) {
    state.x = integer_in(entry.value("x", Json()), -kFarthestPosition, kFarthestPosition);
    state.y = integer_in(entry.value("y", Json()), -kFarthestPosition, kFarthestPosition);
    if (!state.x || !state.y) return std::nullopt;
  }
  for (auto [key, flag] :
       {std::pair{"maximized", &state.maximized}, std::pair{"visible", &state.visible},
        std::pair{"decorated", &state.decorated}, std::pair{"fullscreen", &state.fullscreen}}) {
    // A missing flag keeps the WindowState default; a present flag that is not a boolean drops the
    // whole entry.
    auto value = entry.value(key, Json(*flag));
    if (!value.is_boolean()) return std::nullopt;
    *flag = value.get<bool>();
  }
  return state;
}

Json to_json(const WindowState& state) {
  Json entry = {{"width", state.width},     {"height", state.height},       {"maximized", state.maximized},
                {"visible", state.visible}, {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};
  // The position is written only as a pair, matching the reader's rule.
  if (state.x && state.y) {
    entry["x"] = *state.x;
    entry["y"] = *state.y;
  }
  return entry;
}

bool overlaps_enough(const Rect& strip, const Rect& area) {
  int left = std::max(strip.x, area.x);
  int right = std::min(strip.x + strip.width, area.x + area.width);
  int top = std::max(strip.y, area.y);
  int bottom = std::min(strip.y + strip.height, area.y + area.height);
  // The strip and the area must share at least kTitleStripHeight pixels horizontally and any
  // height at all.
  return right - left >= kTitleStripHeight && bottom - top > 0;
}

}  // namespace

SavedStates parse_window_states(std::string_view text) {
  SavedStates states;
  // Parses without exceptions. Malformed text gives a value that is not an object, and so no
  // entries.
  auto json = Json::parse(text, nullptr, false);
  if (!json.is_object()) return states;
  for (const auto& [label, entry] : json.items()) {
    if (auto state = parse_entry(entry)) states.emplace(label, *state);
  }
  return states;
}

std::string window_states_text(const SavedStates& states) {
  Json json = Json::object();
  for (const auto& [label, state] : states) json[label] = to_json(state);
  return json.dump(2);
}

SavedStates read_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return parse_window_states(text.str());
}

Status write_window_states(const std::filesystem::path& file, const SavedStates& states) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return make_error("cannot create " + file.parent_path().string() + ": " + error.message());
  auto temporary = file;
  // The temporary sits beside the file and is named with the process id, so the rename stays
  // within one folder.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << window_states_text(states);
    out.flush();
    // A failed write leaves the old file untouched and removes the partial temporary.
    if (!out) {
      std::filesystem::remove(temporary, error);
      return make_error("cannot write " + temporary.string());
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return make_error("cannot replace " + file.string());
  }
  return {};
}

WindowState restorable_state(const WindowState& saved, const std::vector<Rect>& monitors,
                             bool system_places_windows) {
  auto state = saved;
  bool placeable = false;
  // A position is kept only when the program places windows itself and both coordinates were
  // saved. Example: x=1900 and width 800, with a single area spanning 0 to 1920, gives an overlap
  // of 1920 minus 1900, which is 20 pixels and below 32, so x and y are cleared.
  if (!system_places_windows && saved.x && saved.y) {
    Rect strip{*saved.x, *saved.y, saved.width, kTitleStripHeight};
    for (const auto& area : monitors) placeable = placeable || overlaps_enough(strip, area);
  }
  if (!placeable) {
    state.x.reset();
    state.y.reset();
  }
  // A restored window is never minimized, whatever the saved value.
  state.minimized = false;
  return state;
}

}  // namespace shell::facilities
