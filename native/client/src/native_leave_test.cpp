// The leave confirmation through the real assembly: the guards, the menu, the grants and the
// dispatch, with the headless backend playing the user and the workspace page.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <stdexcept>

#include "config.hpp"
#include "leave_request.hpp"
#include "native_leave.hpp"
#include "program_test_support.hpp"
#include "setup.hpp"

namespace quenlix {
namespace {

using shell::headless::HeadlessBackend;
using testing_support::workspace_page;

const std::string kChanged = "\"The workspace changed. Request the action again.\"";
const std::string kExpired = "\"The close request has expired.\"";
const std::string kNotTheWorkspace = "\"Only the current Quenlix workspace can finish this action.\"";

// The nonces of the confirmation scripts that window main was given, in order.
std::vector<std::string> asked_nonces(HeadlessBackend& b) {
  // Matches the JSON-quoted nonce that leave_confirmation_script puts after "nonce: ", in the
  // "<pid>-<counter>" form; scripts without it, such as a plain reload, are skipped.
  static const std::regex nonce(R"re(native_leave_complete", \{ nonce: "([0-9]+-[0-9]+)")re");
  std::vector<std::string> found;
  for (const auto& script : b.window("main")->scripts) {
    std::smatch match;
    if (std::regex_search(script, match, nonce)) found.push_back(match[1]);
  }
  return found;
}

// The page confirms from `page`, through the page bridge and the grants.
std::shared_ptr<shell::headless::Reply> confirm(HeadlessBackend& b, const std::string& page,
                                                const std::string& nonce) {
  return shell::headless::call(b, "main", page, "native_leave_complete", shell::Json{{"nonce", nonce}});
}

NativeLeave& leave_of(testing_support::Program& program) { return *native_leave_state(program.handle()); }

// Leaves the pending request's lock poisoned, as a holder that failed inside it would.
void poison(NativeLeave& leave) {
  // The exception is thrown while the guard from lock() is still held, so it is released during
  // unwinding; the catch lets the test go on.
  try {
    auto pending = leave.pending.lock();
    throw std::runtime_error("failed while holding the lock");
  } catch (const std::runtime_error&) {
  }
}

// The program with a second window, "other", beside window main.
shell::Builder with_other_window() {
  auto builder = assemble();
  builder.setup([](shell::App& app) {
    // The normal setup runs first and its failure is passed on, so other is built only after it
    // succeeds.
    if (auto main = setup_app(app); !main) return main;
    // other is built from the same entry as window main, differing only in its label.
    auto other = main_window_entry();
    other.label = "other";
    auto window = shell::WindowBuilder(app.handle(), other).build();
    return window ? shell::Status() : shell::Status(window.error());
  });
  return builder;
}

TEST(NativeLeave, CloseOfAWorkspacePageWaitsForThePageAndTheNewestNonceWins) {
  testing_support::Program program;
  const auto page = workspace_page("/app/board?id=4#cell");
  int code = program.run([&](HeadlessBackend& b) {
    b.load_page("main", page);
    // Both closes are held and each starts a new request: counter values 0 and 1 give the nonces
    // pid-0 and pid-1.
    EXPECT_FALSE(b.user_close("main"));
    EXPECT_FALSE(b.user_close("main"));
    auto nonces = asked_nonces(b);
    const auto pid = std::to_string(getpid());
    ASSERT_EQ(nonces, (std::vector<std::string>{pid + "-0", pid + "-1"}));

    auto older = confirm(b, page, nonces[0]);
    // Only the newest request is stored, so the first nonce no longer matches and the window
    // stays.
    EXPECT_EQ(older->json, kChanged);
    EXPECT_NE(b.window("main"), nullptr);

    auto newer = confirm(b, page, nonces[1]);
    EXPECT_EQ(newer->json, "null");
    // The close runs on the event loop, so it must be drained first; carry_out set both permits,
    // so the close and the exit request that follows it each pass their guard and take their
    // permit.
    b.run_until_idle();
    // The confirmed close passed its guard, and so did the exit request that followed it.
    EXPECT_EQ(b.window("main"), nullptr);
    EXPECT_TRUE(b.loop_ended());
    EXPECT_FALSE(leave_of(program).close_approved || leave_of(program).exit_approved);
  });
  EXPECT_EQ(code, 0);
}

// A window that has committed no page yet shows nothing that could be lost, and has no page to ask.
TEST(NativeLeave, PagesThatAreNotTheWorkspaceCloseAtOnceWithoutARequest) {
  // A fresh Program for each case: no page, the launcher, plain http on the workspace host, user
  // info in the URL, and a foreign host. request_native_leave returns false for each, so the close
  // goes on.
  for (const std::optional<std::string>& page :
       {std::optional<std::string>(), std::optional<std::string>(testing_support::kLauncherPage),
        std::optional("http://" + std::string(workspace_host()) + "/app"),
        std::optional("https://user:secret@" + std::string(workspace_host()) + "/app"),
        std::optional<std::string>("https://example.test/app")}) {
    const auto name = page.value_or("no page");
    testing_support::Program program;
    int code = program.run([&](HeadlessBackend& b) {
      if (page) b.load_page("main", *page);
      EXPECT_TRUE(b.user_close("main")) << name;
      EXPECT_TRUE(b.all_windows().front()->scripts.empty()) << name;
    });
    EXPECT_EQ(code, 0) << name;
    // No nonce was drawn, since begin_leave_request is reached only after the workspace check.
    EXPECT_EQ(leave_of(program).request_counter.load(), 0u) << name;
  }
}

TEST(NativeLeave, AConfirmationCountsOnlyFromThePageUrlThatWasAsked) {
  testing_support::Program program;
  program.run([&](HeadlessBackend& b) {
    const auto page = workspace_page("/app/doc");
    b.load_page("main", page);
    b.activate_menu_item("reload");
    auto nonce = asked_nonces(b).at(0);

    // A changed fragment, an added query or another path each fail, because the whole href must
    // equal the one stored.
    for (const auto& moved : {workspace_page("/app/doc#section-2"), workspace_page("/app/doc?tab=1"),
                              workspace_page("/app/other")}) {
      EXPECT_EQ(confirm(b, moved, nonce)->json, kChanged) << moved;
    }
    auto& scripts = b.window("main")->scripts;
    // None of the refused confirmations reloaded the page.
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "window.location.reload()"), 0);

    EXPECT_EQ(confirm(b, page, nonce)->json, "null");
    EXPECT_EQ(scripts.back(), "window.location.reload()");
    // The matching confirm cleared the request, so a repeat or any other nonce finds nothing
    // pending and gets the expired message, not the changed one.
    EXPECT_EQ(confirm(b, page, nonce)->json, kExpired);
    EXPECT_EQ(confirm(b, page, "0-0")->json, kExpired);
    // A confirmed reload leaves the permits alone: the reloaded page is asked again.
    EXPECT_FALSE(leave_of(program).close_approved || leave_of(program).exit_approved);
  });
}

TEST(NativeLeave, OnlyWindowMainOnTheWorkspaceMayConfirmAndOthersLeaveTheRequestPending) {
  testing_support::Program program(with_other_window());
  program.run([&](HeadlessBackend& b) {
    auto app = program.handle();
    const auto page = workspace_page();
    b.load_page("main", page);
    b.activate_menu_item("reload");
    auto nonce = asked_nonces(b).at(0);
    const shell::Json payload{{"nonce", nonce}};

    // The grants turn these callers away before the command runs ...
    auto refused =
        shell::headless::call(b, "main", testing_support::kLauncherPage, "native_leave_complete", payload);
    EXPECT_FALSE(refused->ok);
    // ... and the command turns them away itself when they get past the grants.
    struct Caller {
      std::string window;
      std::string page;
    } callers[] = {{"other", page},
                   {"main", testing_support::kLauncherPage},
                   {"main", "http://" + std::string(workspace_host()) + "/app"},
                   {"main", "https://user@" + std::string(workspace_host()) + "/app"},
                   {"main", "https://example.test/app"}};
    // dispatch_from reaches the command past the grants, so its own check must turn each away:
    // another window, the launcher, http, user info, and a foreign host.
    for (const auto& caller : callers) {
      auto reply = testing_support::dispatch_from(b, app, caller.window, caller.page, "native_leave_complete",
                                                  payload);
      EXPECT_EQ(reply->json, kNotTheWorkspace) << caller.window << " " << caller.page;
    }
    // Malformed payloads fail argument parsing with these exact messages; the final confirm shows
    // the request is still pending afterwards.
    for (const auto& [wrong, reason] :
         {std::pair{shell::Json::object(), "the command needs the key"},
          std::pair{shell::Json{{"nonce", 7}}, "expected a string, found an integer"}}) {
      auto reply = testing_support::dispatch_from(b, app, "main", page, "native_leave_complete", wrong);
      EXPECT_EQ(
          reply->json,
          shell::Json(std::string("invalid argument \"nonce\" for command native_leave_complete: ") + reason)
              .dump());
    }

    EXPECT_EQ(confirm(b, page, nonce)->json, "null");
  });
}

TEST(NativeLeave, APoisonedLockHoldsTheActionBackWithoutAWord) {
  testing_support::Program program;
  int code = program.run([&](HeadlessBackend& b) {
    const auto page = workspace_page();
    b.load_page("main", page);
    b.activate_menu_item("reload");
    auto nonce = asked_nonces(b).at(0);
    // From here every lock of pending fails, in begin_leave_request and complete_leave_request
    // alike.
    poison(leave_of(program));

    // begin_leave_request fails, so request_native_leave returns true without a script: the close
    // is held and no dialog appears.
    EXPECT_FALSE(b.user_close("main"));
    b.activate_menu_item("reload");
    EXPECT_EQ(b.window("main")->scripts.size(), 1u);  // only the first request's script
    EXPECT_TRUE(b.messages.empty());
    // The counter is stepped before the lock is tried, so both refused requests count: 1 + 2 = 3.
    EXPECT_EQ(leave_of(program).request_counter.load(), 3u);
    EXPECT_EQ(confirm(b, page, nonce)->json, "\"The workspace cannot close right now.\"");

    // The menu's Exit item asks no page and ends the program all the same.
    b.activate_quit_item();
  });
  EXPECT_EQ(code, 0);
}

TEST(NativeLeave, AScriptThatCannotRunShowsTheDialogAndKeepsTheRequest) {
  testing_support::Program program;
  program.run([&](HeadlessBackend& b) {
    const auto page = workspace_page();
    b.load_page("main", page);
    b.window("main")->fail_requests = true;
    // evaluate_script fails, so no script is recorded and the dialog appears, but
    // begin_leave_request has already stored the request.
    b.activate_menu_item("reload");
    EXPECT_TRUE(b.window("main")->scripts.empty());
    EXPECT_EQ(b.messages,
              (std::vector<std::pair<std::string, std::string>>{{kStayedOpenTitle, kStayedOpenText}}));

    b.window("main")->fail_requests = false;
    // The first request's nonce is leave_nonce(0), so the page can confirm a request whose script
    // it never received.
    EXPECT_EQ(confirm(b, page, leave_nonce(0))->json, "null");
    EXPECT_EQ(b.window("main")->scripts, std::vector<std::string>{"window.location.reload()"});
  });
}

TEST(NativeLeave, AConfirmedActionThatCannotBeRequestedTakesItsPermitsBack) {
  testing_support::Program program;
  int code = program.run([&](HeadlessBackend& b) {
    const auto page = workspace_page();
    b.load_page("main", page);
    auto& leave = leave_of(program);
    // One pass for a held close and one for a held exit request; exit code 9 does not matter to
    // the guard.
    for (bool close : {true, false}) {
      close ? (void)b.user_close("main") : (void)program.handle().exit(9);
      b.run_until_idle();
      // The close or exit call inside carry_out fails with the loop's error, and carry_out clears
      // the permits it had set.
      b.refuse_posts = true;
      auto reply = confirm(b, page, asked_nonces(b).back());
      b.refuse_posts = false;
      EXPECT_FALSE(reply->ok) << close;
      EXPECT_EQ(reply->json, "\"the event loop no longer takes requests\"") << close;
      EXPECT_FALSE(leave.close_approved || leave.exit_approved) << close;
    }
    // Both are still guarded: the page is asked again.
    EXPECT_FALSE(b.user_close("main"));
    // Two earlier requests plus this one: the permits were taken back, so the guard asked again.
    EXPECT_EQ(asked_nonces(b).size(), 3u);
  });
  // The loop never ended, since no close or exit got through.
  EXPECT_EQ(code, HeadlessBackend::kStillRunning);
}

TEST(NativeLeave, AConfirmedExitEndsTheLoopWithZeroAndUsesOnlyItsOwnPermit) {
  testing_support::Program program;
  int code = program.run([&](HeadlessBackend& b) {
    const auto page = workspace_page();
    b.load_page("main", page);
    (void)program.handle().exit(3);
    b.run_until_idle();
    EXPECT_FALSE(b.loop_ended());
    ASSERT_EQ(asked_nonces(b).size(), 1u);

    EXPECT_EQ(confirm(b, page, asked_nonces(b).back())->json, "null");
    b.run_until_idle();
    EXPECT_TRUE(b.loop_ended());
    // An exit sets only exit_approved, so window main is still open when the loop ends.
    EXPECT_NE(b.window("main"), nullptr);
    EXPECT_FALSE(leave_of(program).close_approved || leave_of(program).exit_approved);
  });
  EXPECT_EQ(code, 0);
}

TEST(NativeLeave, AConfirmedCloseLeavesTheExitPermitForTheNextExitRequestWhileAWindowRemains) {
  testing_support::Program program(with_other_window());
  int code = program.run([&](HeadlessBackend& b) {
    auto& leave = leave_of(program);
    const auto page = workspace_page();
    b.load_page("main", page);
    b.load_page("other", page);

    // The confirmed close sets both permits and takes close_approved; with other still open no
    // exit request follows, so exit_approved stays set.
    EXPECT_FALSE(b.user_close("main"));
    EXPECT_EQ(confirm(b, page, asked_nonces(b).back())->json, "null");
    b.run_until_idle();
    EXPECT_EQ(b.window("main"), nullptr);
    EXPECT_FALSE(b.loop_ended());
    EXPECT_FALSE(leave.close_approved);
    EXPECT_TRUE(leave.exit_approved);

    // With window main gone, the exit request still uses the permit up.
    (void)program.handle().exit(4);
    b.run_until_idle();
    EXPECT_FALSE(leave.exit_approved);
  });
  EXPECT_EQ(code, 4);
}

TEST(NativeLeave, TheCloseOfAnotherWindowIsNeverHeldAndUsesNoPermit) {
  testing_support::Program program(with_other_window());
  program.run([&](HeadlessBackend& b) {
    auto& leave = leave_of(program);
    b.load_page("other", workspace_page());
    // Set by hand, to show that only window main's close takes it.
    leave.close_approved = true;
    // handle_window_event returns at once for any label but main, so the close goes on and no
    // request is made.
    EXPECT_TRUE(b.user_close("other"));
    EXPECT_TRUE(leave.close_approved);
    EXPECT_EQ(leave.request_counter.load(), 0u);
  });
}

TEST(NativeLeave, AnExitRequestIsAskedOfTheWorkspaceButTheMenusExitItemIsNot) {
  testing_support::Program program;
  int code = program.run([&](HeadlessBackend& b) {
    b.load_page("main", workspace_page());
    (void)program.handle().exit(0);
    b.run_until_idle();
    EXPECT_FALSE(b.loop_ended());
    EXPECT_EQ(asked_nonces(b).size(), 1u);
    // The standard quit item ends the program with code 0, though no confirmation was given.
    b.activate_quit_item();
  });
  EXPECT_EQ(code, 0);
}

TEST(NativeLeave, MenuReloadReloadsOtherPagesAtOnce) {
  testing_support::Program program;
  program.run([&](HeadlessBackend& b) {
    b.load_page("main", testing_support::kLauncherPage);
    // The launcher is no workspace page, so the reload runs at once and no nonce is drawn.
    b.activate_menu_item("reload");
    EXPECT_EQ(b.window("main")->scripts, std::vector<std::string>{"window.location.reload()"});
    EXPECT_EQ(leave_of(program).request_counter.load(), 0u);
  });
}

}  // namespace
}  // namespace quenlix
