// The page script for files in the real engine: a workspace page served over HTTPS on loopback
// loads the built-in script, whose calls cross the real bridge into the real export commands,
// which save through the real save dialog. The program's own grants refuse those commands to
// every page, so this application grants them to the workspace itself.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config.hpp"
#include "context.hpp"
#include "dispatch.hpp"
#include "exports/exports.hpp"
#include "print_plugin.hpp"
#include "quenlix_launcher_files.hpp"
#include "shell/acl.hpp"
#include "shell/assets.hpp"
#include "shell/facilities.hpp"
#include "shell/gtk_backend.hpp"
#include "url_policy.hpp"

namespace quenlix {
namespace {

namespace fs = std::filesystem;
using shell::Json;

// The workspace page the test serves. It loads the built-in mobile-files.js and links rates.csv as
// a download. Its script sends the sheet's state through "report": whether a dialog exists, its
// status text and its visible alert text. It sends on every DOM change and on load, but skips a
// state equal to the last one sent.
constexpr const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><script src="/mobile-files.js"></script></head>
<body><a id="rates" href="/api/uploads/rates.csv" download>Rates</a>
<script>
  // Tells the test what the sheet shows, each time it changes.
  let last = "";
  const report = () => {
    const dialog = document.querySelector("dialog");
    const error = dialog && dialog.querySelector("[role=alert]");
    const state = {
      sheet: Boolean(dialog),
      status: dialog ? dialog.querySelector("[role=status]").textContent : null,
      error: error && !error.hidden ? error.textContent : null,
    };
    if (JSON.stringify(state) === last) return;
    last = JSON.stringify(state);
    window.__SHELL__.core.invoke("report", state);
  };
  new MutationObserver(report).observe(document,
    { subtree: true, childList: true, characterData: true, attributes: true });
  window.addEventListener("load", report);
</script></body></html>)html";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since some site paths, such as api/uploads, are nested.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Grants each named command to https pages on the workspace host in window main only. The pattern
// carries empty credentials, so a URL with a user name or password does not match. No webview
// restriction and no scope key apply.
shell::acl::GrantTable workspace_grants(const std::vector<std::string>& commands) {
  auto table = shell::acl::GrantTable();
  table.has_app_manifest = true;
  auto pattern = shell::acl::UrlPattern::parse(std::string("https://:@") + workspace_host() + "/*");
  EXPECT_TRUE(pattern.ok());
  for (const auto& command : commands) {
    table.allowed_commands[command].push_back(shell::acl::Grant{
        shell::acl::Remote{*pattern}, {*shell::acl::Glob::parse("main")}, {}, std::nullopt});
  }
  return table;
}

// A test step. action runs once when the step begins; done is polled until it returns true, and a
// null done ends the step right after its action.
struct Step {
  std::function<void()> action;
  std::function<bool()> done;
};

class PageScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // PAGE_SCRIPT_SITE names the folder the HTTPS server serves, so everything written below
    // becomes the workspace site.
    const char* site = std::getenv("PAGE_SCRIPT_SITE");
    ASSERT_NE(site, nullptr) << "run through engine/run, which serves the workspace";
    site_ = site;
    write_file(site_ / "app", kPage);
    write_file(site_ / "mobile-files.js", shell::serve_asset(launcher_files(), "/mobile-files.js", "").body);
    // 150000 bytes cycling through 'a' to 'z'; byte 26, for example, is 'a' again.
    for (int i = 0; i < 150000; ++i) rates_.push_back(static_cast<char>('a' + i % 26));
    write_file(site_ / "api/uploads/rates.csv", rates_);
    folder_ = fs::path(g_get_tmp_dir()) / "page-script-saved";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  // The application as the program assembles it for these commands, with a window main on the
  // workspace page and a command that records the page's reports.
  int run(std::vector<Step> steps) {
    // Keeps the program's manifests but replaces its grants with these five commands, including
    // the test-only "report".
    auto context = build_context(std::shared_ptr<const shell::AssetTable>(&launcher_files(), [](auto*) {}));
    context.authority = std::make_shared<const shell::acl::Authority>(
        context.authority->manifests(),
        workspace_grants({"report", "export_begin", "export_chunk", "export_finish", "export_cancel"}));
    shell::Builder builder;
    builder.plugin(shell::facilities::file_system())
        .plugin(shell::facilities::dialog())
        .plugin(init_print_plugin())
        .manage(Exports())
        .invoke_handler([this](shell::Invoke&& call) {
          // report calls are recorded and resolved with null; every other command goes through the
          // program's own dispatch.
          if (call.command != "report") return dispatch_command(std::move(call));
          reports_.push_back(std::get<Json>(call.payload));
          call.responder.resolve(nullptr);
          return true;
        })
        .setup([](shell::App& app) {
          auto entry = main_window_entry();
          // Opens window main straight on the workspace page rather than the configured start
          // page.
          entry.start_page = std::string("https://") + workspace_host() + "/app";
          auto window = shell::WindowBuilder(app.handle(), entry).build();
          return window ? shell::Status() : shell::Status(window.error());
        });
    auto built = builder.build(std::move(context), shell::make_gtk_backend());
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
    if (!built.ok()) return -1;
    app_.emplace(std::move(built.value()));

    steps_ = std::move(steps);
    // A 10 ms poll drives the steps. A 60 s limit records the step it stalled in and exits with
    // code 2.
    guint poll = g_timeout_add(
        10, [](gpointer self) { return static_cast<PageScriptEngineTest*>(self)->advance(); }, this);
    guint limit = g_timeout_add_seconds(
        60,
        [](gpointer self) {
          auto* test = static_cast<PageScriptEngineTest*>(self);
          ADD_FAILURE() << "timed out in step " << test->current_;
          (void)test->app_->handle().exit(2);
          return G_SOURCE_REMOVE;
        },
        this);
    int code = app_->run_until_exit({});
    g_source_remove(poll);
    // The limit removed itself by returning G_SOURCE_REMOVE, and only that path exits with 2, so
    // its source is removed here only in the other cases.
    if (code != 2) g_source_remove(limit);
    return code;
  }

  // Runs as many steps as are ready in one tick. started_ keeps a step's action from running again
  // while its done is still false across ticks.
  gboolean advance() {
    while (current_ < steps_.size()) {
      auto& step = steps_[current_];
      if (!started_) {
        started_ = true;
        if (step.action) step.action();
      }
      if (step.done && !step.done()) return G_SOURCE_CONTINUE;
      ++current_;
      started_ = false;
    }
    // After the last step, exit(0) is requested only once, even though the poll keeps firing while
    // the loop winds down.
    if (!finished_) (void)app_->handle().exit(0);
    finished_ = true;
    return G_SOURCE_CONTINUE;
  }

  // Runs script in window main's page; a missing window fails the test at once.
  void page(const std::string& script) {
    auto window = app_->handle().get_webview_window("main");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->evaluate_script(script).ok());
  }

  // The sheet's state as the page last reported it.
  bool sheet_shows(const std::string& status, const Json& error = nullptr) const {
    // Looks only at the latest report; an error of null means no visible alert.
    if (reports_.empty()) return false;
    const Json& last = reports_.back();
    return last.value("sheet", false) && last["status"] == status && last["error"] == error;
  }

  // Scans every toplevel for a visible file chooser, keeping the last one found. It stores the
  // result in dialog_, which later steps use.
  GtkFileChooser* save_dialog() {
    GtkFileChooser* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_FILE_CHOOSER(item->data);
      }
    }
    g_list_free(toplevels);
    return dialog_ = found;
  }

  // Opens the save dialog's folder and waits until the chooser has taken it.
  std::vector<Step> choose(const std::string& name, GtkResponseType response) {
    // Waits for the dialog and checks the suggested name. It then sets the folder and waits until
    // the chooser resolves the file to folder_/name, so the response never comes before the
    // chooser points at the test folder.
    return {
        {[] {}, [this] { return save_dialog() != nullptr; }},
        {[this, name] {
           char* suggested = gtk_file_chooser_get_current_name(dialog_);
           EXPECT_STREQ(suggested, name.c_str());
           g_free(suggested);
           gtk_file_chooser_set_current_folder(dialog_, folder_.c_str());
         },
         [this, name] {
           char* current = gtk_file_chooser_get_filename(dialog_);
           bool ready = current && (folder_ / name).string() == current;
           g_free(current);
           return ready;
         }},
        {[this, response] { gtk_dialog_response(GTK_DIALOG(dialog_), response); }, nullptr},
    };
  }

  fs::path site_;
  fs::path folder_;
  std::string rates_;
  std::optional<shell::App> app_;
  std::vector<Json> reports_;
  std::vector<Step> steps_;
  std::size_t current_ = 0;
  bool started_ = false;
  bool finished_ = false;
  GtkFileChooser* dialog_ = nullptr;
};

// The sheet's status text before any save, which a refusal must leave as it is.
const std::string kIntro = "Save a copy to open this file in another app.";

TEST_F(PageScriptEngineTest, AWorkspaceFileIsStreamedAcrossTheBridgeAndSavedWhereTheUserChooses) {
  // Waits for the first report so the page's script is running, then clicks the link and waits for
  // the save dialog.
  std::vector<Step> steps = {
      {[] {}, [this] { return !reports_.empty(); }},
      {[this] { page("document.getElementById('rates').click()"); },
       [this] { return save_dialog() != nullptr; }},
  };
  auto saved = choose("rates.csv", GTK_RESPONSE_ACCEPT);
  steps.insert(steps.end(), saved.begin(), saved.end());
  // The accepted save must end with this status and no alert.
  steps.push_back({nullptr, [this] { return sheet_shows("File saved."); }});

  // The same file again, cancelled in the save dialog: nothing is written.
  steps.push_back({[this] { page("document.querySelector('dialog').close()"); },
                   [this] { return !reports_.back().value("sheet", true); }});
  steps.push_back({[this] {
                     // The saved copy must match the served file byte for byte; it is then deleted
                     // so the cancelled round can be checked.
                     EXPECT_EQ(read_file(folder_ / "rates.csv"), rates_);
                     fs::remove(folder_ / "rates.csv");
                     page("document.getElementById('rates').click()");
                   },
                   [this] { return save_dialog() != nullptr; }});
  auto cancelled = choose("rates.csv", GTK_RESPONSE_CANCEL);
  steps.insert(steps.end(), cancelled.begin(), cancelled.end());
  steps.push_back({nullptr, [this] { return sheet_shows("Save cancelled. Your workspace is unchanged."); }});
  ASSERT_EQ(run(std::move(steps)), 0);

  // The cancelled save wrote no file.
  EXPECT_FALSE(fs::exists(folder_ / "rates.csv"));
  // Every transfer was cancelled at its end, so no part file is left behind.
  auto parts = fs::path(std::getenv("XDG_CACHE_HOME")) / app_config().identity.identifier / "exports";
  EXPECT_TRUE(!fs::exists(parts) || fs::is_empty(parts));
}

TEST_F(PageScriptEngineTest, ANativeRefusalShowsInTheSheetUnchanged) {
  // A page's blob, named with a control character of the C1 range that only the native side refuses.
  ASSERT_EQ(run({
                {[] {}, [this] { return !reports_.empty(); }},
                {[this] {
                   // U+0085 is refused by the native side, so the refusal's text must appear in
                   // the sheet's alert while the intro stays as it was.
                   page(
                       "const a = document.createElement('a');"
                       "a.href = URL.createObjectURL(new Blob(['x']));"
                       "a.download = 'rates\\u0085.csv';"
                       "a.click();");
                 },
                 [this] { return sheet_shows(kIntro, "Choose a valid file name."); }},
            }),
            0);
  // The refusal comes before any save dialog opens.
  EXPECT_EQ(save_dialog(), nullptr);
}

}  // namespace
}  // namespace quenlix
