// The backend's pure pieces: tables of cases, no engine needed.
#include <gtest/gtest.h>

#include "accelerator_keys.hpp"
#include "menu_bar.hpp"
#include "navigation_check.hpp"

namespace shell::gtk {
namespace {

// Under the app scheme "app": the app scheme, data, blob and file are checked at the response, and
// http(s) before the request in any letter case. about:blank and about:srcdoc are never checked.
// Anything else is checked at failure, including "apps", which only resembles the app scheme.
TEST(NavigationCheckTest, EachTargetIsAskedAboutWhereOnlyTheMainFrameCanBeMeant) {
  const std::vector<std::pair<std::string, NavigationCheck>> cases = {
      {"app://localhost/index.html", NavigationCheck::at_response},
      {"https://example.com/", NavigationCheck::before_request},
      {"HTTP://example.com/", NavigationCheck::before_request},
      {"data:text/html,x", NavigationCheck::at_response},
      {"blob:https://example.com/0-1", NavigationCheck::at_response},
      {"file:///tmp/x", NavigationCheck::at_response},
      {"about:blank", NavigationCheck::never},
      {"about:srcdoc", NavigationCheck::never},
      {"mailto:a@example.com", NavigationCheck::at_failure},
      {"tel:+1", NavigationCheck::at_failure},
      {"apps://localhost/", NavigationCheck::at_failure},
      {"ftp://example.com/", NavigationCheck::at_failure},
  };
  for (const auto& [text, expected] : cases) {
    auto target = url::Url::parse(text);
    ASSERT_TRUE(target) << text;
    EXPECT_EQ(navigation_check(*target, "app"), expected) << text;
  }
}

// A `&` before a character becomes GTK's `_`, a doubled `&&` is a literal `&`, and an existing `_`
// is doubled so GTK does not read it as a mnemonic.
TEST(MenuTextTest, AccessKeyMarkersBecomeGtkMnemonics) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&About", "_About"},          {"Cu&t", "Cu_t"}, {"Close", "Close"}, {"Save && Quit", "Save & Quit"},
      {"snake_case", "snake__case"}, {"End&", "End_"},
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(mnemonic_label(text), label) << text;
}

// CmdOrCtrl maps to Control and Alt to MOD1. Letter keys give lowercase keyvals even with Shift,
// key names ignore case, and both "++" and "Plus" give the plus key.
TEST(AcceleratorKeyTest, ShellKeysMapToGdkKeysWithCtrlForCmdOrCtrl) {
  struct Case {
    std::string text;
    guint keyval;
    int modifiers;
  };
  const std::vector<Case> cases = {
      {"CmdOrCtrl+[", GDK_KEY_bracketleft, GDK_CONTROL_MASK},
      {"CmdOrCtrl+]", GDK_KEY_bracketright, GDK_CONTROL_MASK},
      {"CmdOrCtrl+R", GDK_KEY_r, GDK_CONTROL_MASK},
      {"CmdOrCtrl+Shift+P", GDK_KEY_p, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"Alt+F11", GDK_KEY_F11, GDK_MOD1_MASK},
      {"f5", GDK_KEY_F5, 0},
      {"CmdOrCtrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"CmdOrCtrl+Plus", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Esc", GDK_KEY_Escape, 0},
      {"PageDown", GDK_KEY_Page_Down, 0},
  };
  for (const Case& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    auto key = accelerator_key(parsed.value());
    ASSERT_TRUE(key) << c.text;
    EXPECT_EQ(key->keyval, c.keyval) << c.text;
    EXPECT_EQ(key->modifiers, c.modifiers) << c.text;
  }
  // An unknown key name parses into an Accelerator but gives no GDK key.
  EXPECT_FALSE(accelerator_key(Accelerator{true, false, false, "NoSuchKey"}));
}

}  // namespace
}  // namespace shell::gtk
