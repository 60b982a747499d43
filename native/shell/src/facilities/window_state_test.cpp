/*
 * Tests the window-state store and the window_state facility: a write and read round trip,
 * rejection of malformed files and entries, exact integer bounds, the rule for keeping a saved
 * position, and, through a headless application, that the facility applies the saved state to
 * "main" and writes it back on a user close. Facility tests point XDG_CONFIG_HOME at a temporary
 * directory, so the file they expect lies under the application's identifier "test.app" inside it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../ipc/channel_test_support.hpp"
#include "shell/facilities.hpp"
#include "window_state_store.hpp"

namespace shell::facilities {
namespace {

// A fresh directory under /tmp for one test, removed with all its contents when the object is
// destroyed.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/window-state-XXXXXX";
    // mkdtemp replaces the X's in place, so the template must be a writable array rather than a
    // string literal.
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  // Binary mode writes the text byte for byte; the temporary stream is flushed and closed at the
  // end of the statement.
  std::ofstream(file, std::ios::binary) << text;
}

TEST(WindowStateStore, RoundTripKeepsEveryField) {
  TempDir dir;
  auto file = dir.path() / "app" / ".window-state.json";
  // "main" has a negative y, so signed positions must survive the round trip; "other" has no
  // position at all.
  SavedStates states{
      {"main", WindowState{1200, 700, 40, -20, true, true, false, false, false}},
      {"other", WindowState{400, 650, std::nullopt, std::nullopt, false, false, true, true, false}}};
  ASSERT_TRUE(write_window_states(file, states).ok());
  auto back = read_window_states(file);
  ASSERT_EQ(back.size(), 2u);
  const auto& main = back.at("main");
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 700);
  EXPECT_EQ(main.x, 40);
  EXPECT_EQ(main.y, -20);
  EXPECT_TRUE(main.maximized);
  EXPECT_FALSE(main.decorated);
  EXPECT_FALSE(back.at("other").x.has_value());
  EXPECT_TRUE(back.at("other").fullscreen);
  // Nothing but the file itself is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(WindowStateStore, BadFilesAndEntriesMeanNothingSaved) {
  TempDir dir;
  auto file = dir.path() / "state.json";
  // Each text either is not an object of objects or has its only entry broken: a zero or huge
  // width, a missing height, a fractional width, an x without a y, a y out of range, or a string
  // where a boolean belongs.
  const char* bad[] = {
      "",
      "{",
      "[]",
      "\"main\"",
      R"({"main": 5})",
      R"({"main": {"width": 0, "height": 700}})",
      R"({"main": {"width": 1000000000, "height": 700}})",
      R"({"main": {"width": 800}})",
      R"({"main": {"width": 800.5, "height": 700}})",
      R"({"main": {"width": 800, "height": 700, "x": 10}})",
      R"({"main": {"width": 800, "height": 700, "x": 10, "y": 99999999999}})",
      R"({"main": {"width": 800, "height": 700, "maximized": "yes"}})",
  };
  for (const char* text : bad) {
    write_file(file, text);
    EXPECT_TRUE(read_window_states(file).empty()) << text;
  }
  EXPECT_TRUE(read_window_states(dir.path() / "missing.json").empty());
  // One bad entry is dropped while its valid neighbour is kept.
  write_file(file, R"({"bad": {"width": -1, "height": 2}, "main": {"width": 800, "height": 700}})");
  EXPECT_EQ(read_window_states(file).size(), 1u);
}

// Every integer field at and just beyond its bounds, and numbers that do not fit any integer
// type the reader might use on the way.
TEST(WindowStateStore, IntegerFieldsAreReadWithExactBounds) {
  TempDir dir;
  auto file = dir.path() / "state.json";
  struct Case {
    const char* field;
    const char* number;
    bool accepted;
  };
  const Case cases[] = {
      {"width", "1", true},
      {"width", "100000", true},
      {"width", "0", false},
      {"width", "100001", false},
      {"height", "1", true},
      {"height", "100000", true},
      {"height", "0", false},
      {"height", "100001", false},
      {"x", "-1000000", true},
      {"x", "1000000", true},
      {"x", "-1000001", false},
      {"x", "1000001", false},
      {"y", "-1000000", true},
      {"y", "1000000", true},
      {"y", "-1000001", false},
      {"y", "1000001", false},
      {"width", "18446744073709551615", false},
      {"width", "18446744073709551616", false},
      {"width", "4294967297", false},
      {"x", "18446744073709551615", false},
      {"x", "9223372036854775808", false},
      {"x", "-9223372036854775808", false},
      {"y", "-9223372036854775809", false},
      {"height", "1e3", false},
  };
  // Starts from a valid entry and splices c.number in place of one field's value, so only that
  // field differs; for x and "1000001", the text "x":0 becomes "x":1000001. 4294967297 is 2^32 +
  // 1, which a cut to 32 bits would turn into the accepted width 1.
  for (const auto& c : cases) {
    Json entry = {{"width", 800}, {"height", 600}, {"x", 0}, {"y", 0}};
    const std::string text = R"({"main": )" + entry.dump() + "}";
    const std::string quoted = std::string("\"") + c.field + "\":";
    auto at = text.find(quoted) + quoted.size();
    auto end = text.find_first_of(",}", at);
    write_file(file, text.substr(0, at) + c.number + text.substr(end));
    auto states = read_window_states(file);
    EXPECT_EQ(states.count("main"), c.accepted ? 1u : 0u) << c.field << " = " << c.number;
  }
}

TEST(WindowStateStore, PositionIsRestoredOnlyOnAMonitorAndWhereTheProgramPlacesWindows) {
  // Two monitors side by side: the first spans x 0 to 1920, and the second spans x 1920 to 3200
  // and y 0 to 1024.
  std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int x, y;
    bool system_places;
    bool kept;
  } cases[] = {
      {100, 100, false, true},     // on the first monitor
      {2000, 50, false, true},     // on the second
      {-1300, 100, false, false},  // title strip entirely off the left edge
      {5000, 100, false, false},   // monitor since unplugged
      {100, 2000, false, false},   // below every monitor
      {100, 100, true, false},     // the system places windows (Wayland)
  };
  for (const auto& c : cases) {
    // The width is 1280, so x = -1300 puts the window at -1300 to -20, wholly left of x = 0. y =
    // 2000 lies below both bottoms, 1080 and 1024.
    WindowState saved{1280, 800, c.x, c.y, false, true, true, false, false};
    auto state = restorable_state(saved, monitors, c.system_places);
    // Only the position is dropped; the size is kept in every case.
    EXPECT_EQ(state.x.has_value(), c.kept) << c.x << "," << c.y;
    EXPECT_EQ(state.width, 1280);
  }
}

class WindowStateFacility : public ::testing::Test {
 protected:
  // The last argument 1 overwrites any value the environment already had.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::filesystem::path file() const { return dir_.path() / "test.app" / ".window-state.json"; }
  TempDir dir_;
};

TEST_F(WindowStateFacility, SavedStateIsAppliedBeforeTheWindowIsShownAndSavedOnClose) {
  write_file(file(), R"({"main": {"width": 900, "height": 700, "x": 30, "y": 40, "maximized": true}})");
  // No grants and no command handler; the facility is the only plugin.
  testing_support::ChannelApp app({}, {}, {window_state()});
  app.run([&](headless::HeadlessBackend& b) {
    auto* main = b.window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->shown);
    // A width of 900, x 30 and maximized show that the saved entry reached the window.
    EXPECT_EQ(main->state.width, 900);
    EXPECT_EQ(main->state.x, 30);
    EXPECT_TRUE(main->state.maximized);

    // Changing the headless window's state stands in for the user resizing and unmaximizing it
    // before closing.
    main->state.width = 1000;
    main->state.maximized = false;
    EXPECT_TRUE(b.user_close("main"));
  });
  auto saved = read_window_states(file());
  ASSERT_EQ(saved.count("main"), 1u);
  EXPECT_EQ(saved.at("main").width, 1000);
  EXPECT_FALSE(saved.at("main").maximized);
}

TEST_F(WindowStateFacility, MinimizedWindowKeepsItsEarlierEntry) {
  write_file(file(), R"({"main": {"width": 900, "height": 700}})");
  testing_support::ChannelApp app({}, {}, {window_state()});
  app.run([&](headless::HeadlessBackend& b) {
    auto* main = b.window("main");
    // A minimized window's state is not written on close. The entry from before the run, 900 wide,
    // stays even though the window was set to 100 wide.
    main->state.width = 100;
    main->state.minimized = true;
    b.user_close("main");
  });
  EXPECT_EQ(read_window_states(file()).at("main").width, 900);
}

}  // namespace
}  // namespace shell::facilities
