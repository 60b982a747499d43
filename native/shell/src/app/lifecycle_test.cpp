// The event-loop contract: the ready step's order, how the loop ends, and fatal start-up.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/headless_backend.hpp"

namespace shell {
namespace {

using headless::HeadlessBackend;

// Builds the smallest context that build accepts: an empty asset table, and an authority with no
// grants that is marked as having an app manifest. Windows default to none.
Context minimal_context(std::vector<WindowEntry> windows = {}) {
  Context context;
  context.config.identity.identifier = "test.app";
  context.config.windows = std::move(windows);
  context.assets = std::make_shared<const AssetTable>();
  acl::GrantTable nothing;
  nothing.has_app_manifest = true;
  context.authority = std::make_shared<const acl::Authority>(acl::ManifestTable{}, std::move(nothing));
  return context;
}

WindowEntry entry(std::string label, bool create_at_start) {
  WindowEntry e;
  e.label = std::move(label);
  e.create_at_start = create_at_start;
  return e;
}

// A setup hook that opens a window labelled main, not created at start, and turns the window
// result into a Status.
Status open_main_window(App& app) {
  auto window = WindowBuilder(app.handle(), entry("main", false)).build();
  return window ? Status() : Status(window.error());
}

// Keeps a raw pointer to the backend before ownership moves into the app, so tests can set its
// scenario. The pointer is valid only while the app lives.
struct Harness {
  HeadlessBackend* backend = nullptr;
  std::vector<std::string> log;

  App build(Builder& builder, Context context) {
    auto owned = std::make_unique<HeadlessBackend>();
    backend = owned.get();
    auto app = builder.build(std::move(context), std::move(owned));
    EXPECT_TRUE(app.ok());
    return std::move(app.value());
  }

  // Logs each run event kind, and includes the code in exit_requested when one was given.
  RunEventHandler recorder() {
    return [this](const AppHandle&, RunEvent& event) {
      switch (event.kind) {
        case RunEventKind::ready:
          log.push_back("ready");
          break;
        case RunEventKind::exit_requested:
          log.push_back(event.code ? "exit requested " + std::to_string(*event.code) : "exit requested");
          break;
        case RunEventKind::exit:
          log.push_back("exit");
          break;
      }
    };
  }
};

// Only eager is made at start, so setup sees one window. On ready the plugin hears the event
// before the run handler, and exit comes last once the headless loop returns.
TEST(Lifecycle, ReadyStepMakesConfiguredWindowsThenRunsSetupThenPluginsThenHandler) {
  Harness h;
  Builder builder;
  Plugin plugin;
  plugin.name = "observer";
  plugin.on_run_event = [&](const AppHandle&, RunEvent& e) {
    if (e.kind == RunEventKind::ready) h.log.push_back("plugin ready");
  };
  builder.plugin(plugin).setup([&](App& app) {
    h.log.push_back("setup with " + std::to_string(app.handle().webview_windows().size()) + " windows");
    return Status();
  });
  auto app = h.build(builder, minimal_context({entry("eager", true), entry("lazy", false)}));
  app.run_until_exit(h.recorder());
  EXPECT_EQ(h.log, (std::vector<std::string>{"setup with 1 windows", "plugin ready", "ready", "exit"}));
  ASSERT_NE(h.backend->window("eager"), nullptr);
  EXPECT_EQ(h.backend->window("lazy"), nullptr);
}

// Closing the only window empties the list, so remove_window raises exit_requested with no code
// and the loop quits with 0.
TEST(Lifecycle, LastWindowClosedRaisesExitRequestWithoutCodeAndEndsWithZero) {
  Harness h;
  Builder builder;
  builder.setup(open_main_window);
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [](HeadlessBackend& b) { EXPECT_TRUE(b.user_close("main")); };
  EXPECT_EQ(app.run_until_exit(h.recorder()), 0);
  EXPECT_EQ(h.log, (std::vector<std::string>{"ready", "exit requested", "exit"}));
}

// Calling prevent_exit on exit_requested stops the quit, so run returns the headless backend's
// kStillRunning value instead of a code.
TEST(Lifecycle, HeldBackExitRequestKeepsTheLoopRunning) {
  Harness h;
  Builder builder;
  builder.setup(open_main_window);
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [](HeadlessBackend& b) { b.user_close("main"); };
  auto code = app.run_until_exit([&](const AppHandle& handle, RunEvent& event) {
    h.recorder()(handle, event);
    if (event.kind == RunEventKind::exit_requested) event.prevent_exit();
  });
  EXPECT_EQ(code, HeadlessBackend::kStillRunning);
}

// exit(3) only posts the request. run_until_idle runs it on the loop, so exit_requested carries 3
// and the loop returns 3.
TEST(Lifecycle, ExitAskedByTheProgramCarriesItsCode) {
  Harness h;
  Builder builder;
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [&](HeadlessBackend& b) {
    ASSERT_TRUE(app.handle().exit(3).ok());
    b.run_until_idle();
  };
  EXPECT_EQ(app.run_until_exit(h.recorder()), 3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"ready", "exit requested 3", "exit"}));
}

// The quit item calls backend quit(0) directly, so no exit_requested event appears in the log.
TEST(Lifecycle, QuitItemEndsTheLoopWithoutExitRequest) {
  Harness h;
  Builder builder;
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [](HeadlessBackend& b) { b.activate_quit_item(); };
  EXPECT_EQ(app.run_until_exit(h.recorder()), 0);
  EXPECT_EQ(h.log, (std::vector<std::string>{"ready", "exit"}));
}

// A window handler that prevents the close keeps the window. user_close returns false, the window
// stays listed, and no exit is requested.
TEST(Lifecycle, HeldBackCloseKeepsTheWindow) {
  Harness h;
  Builder builder;
  builder.on_window_event([](const WebviewWindow&, WindowEvent& event) {
    if (event.kind == WindowEventKind::close_requested) event.close->prevent_close();
  });
  builder.setup(open_main_window);
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [](HeadlessBackend& b) {
    EXPECT_FALSE(b.user_close("main"));
    EXPECT_NE(b.window("main"), nullptr);
  };
  EXPECT_EQ(app.run_until_exit(h.recorder()), HeadlessBackend::kStillRunning);
}

// Both values are int, so the second collides with the first by type and build reports the
// failure.
TEST(Lifecycle, SecondValueOfAManagedTypeFailsTheBuild) {
  Builder builder;
  builder.manage(1).manage(2);
  auto app = builder.build(minimal_context(), std::make_unique<HeadlessBackend>());
  EXPECT_FALSE(app.ok());
}

// state<T> looks values up by exact type, so an unregistered type such as int gives null.
TEST(Lifecycle, ManagedValueIsFoundByType) {
  Harness h;
  Builder builder;
  builder.manage(std::string("kept"));
  auto app = h.build(builder, minimal_context());
  ASSERT_NE(app.handle().state<std::string>(), nullptr);
  EXPECT_EQ(*app.handle().state<std::string>(), "kept");
  EXPECT_EQ(app.handle().state<int>(), nullptr);
}

// A plugin's setup error is wrapped with the plugin's name. A backend init error is passed through
// unchanged.
TEST(Lifecycle, BackendOrPluginFailureFailsTheBuild) {
  Builder failing_plugin;
  Plugin plugin;
  plugin.name = "broken";
  plugin.setup = [](const AppHandle&) { return Status(make_error("no disk")); };
  failing_plugin.plugin(plugin);
  auto app = failing_plugin.build(minimal_context(), std::make_unique<HeadlessBackend>());
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "plugin broken failed to initialise: no disk");

  auto backend = std::make_unique<HeadlessBackend>();
  backend->fail_init = "no display";
  auto no_display = Builder().build(minimal_context(), std::move(backend));
  ASSERT_FALSE(no_display.ok());
  EXPECT_EQ(no_display.error().message, "no display");
}

// fatal_exit in on_ready runs before any run event is sent, so the handler's line never reaches
// stderr. The output must be exactly the report, with code 101.
TEST(LifecycleDeathTest, FailingSetupHookEndsWith101BeforeAnyRunEvent) {
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](App&) { return Status(make_error("no web view")); });
        auto app = builder.build(minimal_context(), std::make_unique<HeadlessBackend>());
        app->run_until_exit([](const AppHandle&, RunEvent&) { std::fputs("run event seen\n", stderr); });
      },
      testing::ExitedWithCode(101), "^Failed to setup app: no web view\n$");
}

// A window that a page opened is the engine's: not among the application's windows, and it
// does not keep the loop alive once the application's last window has closed.
TEST(Lifecycle, AnAllowedNewWindowIsNoWindowOfTheApplication) {
  Harness h;
  Builder builder;
  builder.setup([](App& app) {
    auto window = WindowBuilder(app.handle(), entry("main", false))
                      .on_new_window([](const url::Url&) { return NewWindowResponse::allow; })
                      .build();
    return window ? Status() : Status(window.error());
  });
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [&](HeadlessBackend& b) {
    // The engine's window is not added to the application's list, so the count stays 1 and closing
    // main still ends the loop with 0.
    EXPECT_EQ(b.request_new_window("main", "https://example.test/"), NewWindowResponse::allow);
    EXPECT_EQ(app.handle().webview_windows().size(), 1u);
    EXPECT_TRUE(b.user_close("main"));
  };
  EXPECT_EQ(app.run_until_exit(h.recorder()), 0);
  EXPECT_EQ(h.log, (std::vector<std::string>{"ready", "exit requested", "exit"}));
}

// evaluate_script called from a runtime worker succeeds by posting. The script reaches the native
// window only when run_until_idle runs the posted task on the main thread.
TEST(Lifecycle, RequestsFromAnotherThreadArePostedToTheMainThread) {
  Harness h;
  Builder builder;
  builder.setup(open_main_window);
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [&](HeadlessBackend& b) {
    auto window = app.handle().get_webview_window("main");
    ASSERT_TRUE(window);
    auto posted = app.handle().runtime().spawn([&] { return window->evaluate_script("1 + 1").ok(); }).wait();
    ASSERT_TRUE(posted.ok());
    EXPECT_TRUE(*posted);
    b.run_until_idle();
    EXPECT_EQ(b.window("main")->scripts, std::vector<std::string>{"1 + 1"});
  };
  app.run_until_exit({});
}

// Says when the application core is freed: the core holds the managed values.
struct FreedSignal {
  // The promise is shared, so the value can be moved into the managed-state table and still signal
  // when it is destroyed.
  explicit FreedSignal(std::shared_ptr<std::promise<void>> freed) : freed(std::move(freed)) {}
  FreedSignal(FreedSignal&&) noexcept = default;
  // Signals only while it still holds the promise, so a moved-from instance does not set the value
  // a second time.
  ~FreedSignal() {
    if (freed) freed->set_value();
  }
  std::shared_ptr<std::promise<void>> freed;
};

// A job that holds a window handle until after the App is gone releases the last reference to
// the core on a worker thread of the core's own runtime.
TEST(Lifecycle, JobMayOutliveTheAppAndReleaseItsCore) {
  auto freed = std::make_shared<std::promise<void>>();
  auto core_freed = freed->get_future();
  std::promise<void> release;
  std::optional<JoinHandle<void>> job;
  {
    Harness h;
    Builder builder;
    builder.manage(FreedSignal(freed)).setup(open_main_window);
    auto app = h.build(builder, minimal_context());
    h.backend->scenario = [&](HeadlessBackend& b) {
      auto window = app.handle().get_webview_window("main");
      ASSERT_TRUE(window);
      // The job captures a copy of the window, which holds the core, and blocks on the gate until
      // after the App's scope has ended.
      job = app.handle().runtime().spawn(
          [window = *window, gate = release.get_future().share()] { gate.wait(); });
      b.quit(0);
    };
    app.run_until_exit({});
  }
  // Opening the gate lets the job finish and drop the last core reference on a worker thread. That
  // destroys the managed FreedSignal, and the wait below allows up to 20 seconds for it.
  release.set_value();
  EXPECT_TRUE(job->wait().ok());
  EXPECT_EQ(core_freed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Window hooks commonly keep an application handle; that must not keep the core alive.
TEST(Lifecycle, WindowHooksHoldingHandlesDoNotKeepTheCoreAlive) {
  auto freed = std::make_shared<std::promise<void>>();
  auto core_freed = freed->get_future();
  {
    Harness h;
    Builder builder;
    // Each hook captures a handle, and with it the core. The owning App's destructor drops the
    // window records and their hooks, so the core is freed at once.
    builder.manage(FreedSignal(freed)).setup([](App& app) {
      auto handle = app.handle();
      auto window =
          WindowBuilder(handle, entry("main", false))
              .on_page_load([handle](const WebviewWindow&, PageLoad, const url::Url&) {
                (void)handle.webview_windows();
              })
              .on_navigation([handle](const url::Url&) { return !handle.webview_windows().empty(); })
              .on_new_window([handle](const url::Url&) { return NewWindowResponse::deny; })
              .build();
      return window ? Status() : Status(window.error());
    });
    auto app = h.build(builder, minimal_context());
    h.backend->scenario = [](HeadlessBackend& b) { b.quit(0); };
    app.run_until_exit({});
  }
  // A zero wait: the core must already be freed when the App's scope ends, not at some later
  // point.
  EXPECT_EQ(core_freed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// Window state read from another thread while the main thread closes the window: refused,
// without touching the native window (ThreadSanitizer sees any such read).
TEST(Lifecycle, WindowStateIsReadOnTheMainThreadOnly) {
  Harness h;
  Builder builder;
  builder.setup(open_main_window);
  auto app = h.build(builder, minimal_context());
  h.backend->scenario = [&](HeadlessBackend& b) {
    auto window = app.handle().get_webview_window("main");
    ASSERT_TRUE(window);
    // A worker reads window state while the main thread closes the window. Each read made off the
    // main thread must be refused, so all 200 rounds count as refused.
    auto reader = app.handle().runtime().spawn([window = *window] {
      int refused = 0;
      for (int i = 0; i < 200; ++i) {
        refused += !window.is_focused().ok() && !window.is_fullscreen().ok() && !window.state().ok();
      }
      return refused;
    });
    b.user_close("main");
    EXPECT_EQ(*reader.wait(), 200);
  };
  app.run_until_exit({});
}

}  // namespace
}  // namespace shell
