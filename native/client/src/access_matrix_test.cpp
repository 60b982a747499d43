// Which page may call which command: the real grant tables through the real command channel,
// with a handler that only records what reaches it.

#include <gtest/gtest.h>

#include "config.hpp"
#include "program_test_support.hpp"
#include "quenlix_commands.hpp"
#include "setup.hpp"
#include "shell/facilities.hpp"

namespace quenlix {
namespace {

using testing_support::workspace_page;

// One caller in the matrix. launcher and workspace say whether this page alone should be admitted
// for open-workspace and for leave-complete.
struct Caller {
  std::string name;
  std::string page;
  bool launcher;
  bool workspace;
};

TEST(AccessMatrix, OnlyTheLauncherMayOpenTheWorkspaceAndOnlyTheWorkspaceMayConfirmALeave) {
  const std::string host = workspace_host();
  // The program's own commands plus plugin commands, an unknown name and a miscased name, so
  // refusals are checked with and without a handler behind them.
  std::vector<std::string> commands(command::kAll.begin(), command::kAll.end());
  commands.insert(commands.end(),
                  {"plugin:quenlix-print|print_current", "plugin:quenlix-navigation|navigate",
                   "plugin:dialog|message", "plugin:opener|open_url", "plugin:fs|read_text_file",
                   "plugin:window-state|filename", "no_such_command", "Open_workspace"});
  // Admission is expected only for the exact launcher origin and for the workspace on its default
  // port, written bare or as :443. Other ports, credentials, schemes, sub-domains and look-alike
  // hosts are not admitted.
  const std::vector<Caller> callers = {
      {"launcher form A", "app://localhost/index.html", true, false},
      {"launcher with a port", "app://localhost:8080/index.html", false, false},
      {"launcher with credentials", "app://user:pw@localhost/index.html", false, false},
      {"plain-http launcher form", "http://app.localhost/index.html", false, false},
      {"plain-http launcher form on a port", "http://app.localhost:8080/index.html", false, false},
      {"plain-http launcher form with credentials", "http://user:pw@app.localhost/index.html", false, false},
      {"workspace", workspace_page("/app/board?id=3#top"), false, true},
      {"workspace :443", "https://" + host + ":443/app", false, true},
      {"workspace :8443", "https://" + host + ":8443/app", false, false},
      {"workspace over http", "http://" + host + "/app", false, false},
      {"sub-domain", "https://eu." + host + "/app", false, false},
      {"look-alike", "https://" + host + ".evil.test/app", false, false},
      {"credentials", "https://user:pw@" + host + "/app", false, false},
      {"blob", "blob:https://" + host + "/1c1c", false, false},
      {"about:blank", "about:blank", false, false},
      {"file", "file:///tmp/page.html", false, false},
  };

  // Filled by the handler with each command that got past the grants, and cleared before every
  // call.
  std::vector<std::string> admitted;
  shell::Builder builder;
  builder.plugin(shell::facilities::opener())
      .plugin(shell::facilities::file_system())
      .plugin(shell::facilities::dialog())
      .invoke_handler([&](shell::Invoke&& call) {
        admitted.push_back(call.command);
        call.responder.resolve(nullptr);
        return true;
      });
  // A second window, other, shows that the grants are tied to window main.
  testing_support::Program program(testing_support::with_second_window(std::move(builder), "other"));

  int admitted_cells = 0;
  program.run([&](shell::headless::HeadlessBackend& b) {
    for (const auto& window : {"main", "other"}) {
      for (const auto& caller : callers) {
        // sub_frame makes the call come from an embedded frame of another origin, which must never
        // be admitted.
        for (bool sub_frame : {false, true}) {
          for (const auto& command : commands) {
            admitted.clear();
            auto frame = sub_frame ? std::optional<std::string>("https://frame.example.test") : std::nullopt;
            auto reply = shell::headless::call(b, window, caller.page, command, shell::Json::object(), frame);
            // Admission needs window main and the top frame, with either the launcher calling
            // open-workspace or the workspace calling leave-complete.
            bool expected = std::string(window) == "main" && !sub_frame &&
                            ((command == quenlix::command::kOpenWorkspace && caller.launcher) ||
                             (command == quenlix::command::kNativeLeaveComplete && caller.workspace));
            EXPECT_EQ(!admitted.empty(), expected) << command << " from " << caller.name << " in " << window
                                                   << (sub_frame ? " (sub-frame)" : "");
            // The reply must agree with the handler, so a refused call reports failure instead of
            // succeeding silently.
            EXPECT_EQ(reply->ok, expected) << reply->json;
            admitted_cells += expected;
          }
        }
      }
    }
  });
  // The matrix is 2 windows × 16 callers × 2 frames × every command. Only three cells are
  // admitted: launcher form A with open-workspace, and the two workspace rows with leave-complete.
  EXPECT_EQ(admitted_cells, 3);  // the launcher and the two spellings of the workspace port
}

}  // namespace
}  // namespace quenlix
