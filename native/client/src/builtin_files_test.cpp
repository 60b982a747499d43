// The table of built-in files as this build embeds it.

#include <gtest/gtest.h>

#include "program_test_support.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/assets.hpp"

namespace quenlix {
namespace {

TEST(BuiltinFiles, CarryThePageScriptForFilesForThisBuildsWorkspaceAndLoadItIntoNoPage) {
  const shell::AssetTable& table = launcher_files();
  std::vector<std::string> paths;
  for (const auto& file : table.files) paths.push_back(file.path);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/index.html", "/launcher.js", "/mobile-files.js", "/style.css"}));

  // Served with an empty policy, since only the body of the script is checked here.
  const std::string script = shell::serve_asset(table, "/mobile-files.js", "").body;
  EXPECT_TRUE(script.starts_with(
      "// Native mobile adaptation only. The main workspace never navigates to a file.\r\n"));
  // The script's origin constant is built from this build's workspace host, so a different host
  // setting changes the file.
  EXPECT_NE(script.find("const ORIGIN = \"https://" + std::string(workspace_host()) + "\";\r\n"),
            std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos);
  // Every LF must have a CR just before it; the check at > 0 keeps the read from going before the
  // first byte.
  for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && script[at - 1] == '\r') << "a line end without CR at " << at;
  }

  // Both scripts' hashes go with the page, the launcher's first; the page itself names only its own.
  ASSERT_EQ(table.script_hashes.size(), 2u);
  auto page = shell::serve_asset(table, "/index.html", "script-src 'self'");
  // Serving the page appends both script hashes to the given policy, the launcher's first, each
  // after a space.
  EXPECT_EQ(page.content_security_policy,
            "script-src 'self' " + table.script_hashes[0] + " " + table.script_hashes[1]);
  // The page body never names the mobile script, even though its hash is in the page's policy.
  EXPECT_EQ(page.body.find("mobile-files"), std::string::npos);

  testing_support::Program program;
  program.run([](shell::headless::HeadlessBackend& b) {
    // None of the scripts the program injects into pages carries the mobile script's header, and
    // at least one script is injected.
    for (const auto& injected : b.settings().page_scripts) {
      EXPECT_EQ(injected.find("Native mobile adaptation"), std::string::npos);
    }
    EXPECT_FALSE(b.settings().page_scripts.empty());
  });
}

}  // namespace
}  // namespace quenlix
