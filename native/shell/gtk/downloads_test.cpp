/*
 * Tests, against the real engine and a loopback HTTP server, that a download started by a page is
 * written only where the user picks in a file chooser. Each test opens its window through
 * open_watched. That call hooks the shared web context's "download-started" signal once, so every
 * download lands in seen_ with flags set by its own "failed" and "finished" signals. choose()
 * supplies the steps that wait for the chooser, point it at a folder, accept it and agree to a
 * replace prompt. SetUp makes a fresh temporary folder to stand for the user's pick and records
 * the engine's default download folder, whose contents are checked to stay untouched.
 */
#include <gdk/gdk.h>
#include <glib/gstdio.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_test_fixture.hpp"
#include "loopback_server_test_support.hpp"

namespace shell::gtk::testing {
namespace {

namespace fs = std::filesystem;

// The top page and the frame page start a download as the fragment says.
constexpr const char* kStarter = R"(<a id=link download="../report.txt" href="/file.txt"
    style="position:fixed;top:0;left:0;width:100%;height:100%">file</a>
  <script>
    const mode = location.hash.slice(1);
    const anchor = (href, name) => {
      const a = document.createElement('a');
      a.href = href;
      a.download = name;
      document.body.appendChild(a);
      a.click();
    };
    if (mode === 'anchor') document.getElementById('link').click();
    if (mode === 'navigation') location.href = '/attach';
    if (mode === 'blob') anchor(URL.createObjectURL(new Blob(['blob bytes'])), '.hidden\u202etxt.exe');
    if (mode === 'data') anchor('data:text/plain,data bytes', 'data.txt');
    if (mode === 'short') location.href = '/short';
  </script>)";

// Copies the whole file byte for byte, with no newline translation, so the result compares exactly
// with the bodies the server sent.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sorted so that comparisons with an expected list do not depend on directory order; the iterator
// throws if `folder` does not exist.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DownloadTest : public EngineTest {
 protected:
  // One record per download the context announced. Tests wait for `finished` and then read
  // `failed`, so a refused or cancelled download is expected to report both.
  struct Seen {
    GObjectPtr<WebKitDownload> download;
    bool finished = false;
    bool failed = false;
  };

  void SetUp() override {
    EngineTest::SetUp();
    char pattern[] = "/tmp/downloads-test-XXXXXX";
    // g_mkdtemp fills in the XXXXXX in place, so `pattern` then holds the folder it made.
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    chosen_ = pattern;
    // Where the engine's own default would have put the files.
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // With no download folder configured, the home folder is the place these tests guard.
    default_folder_ = special ? special : g_get_home_dir();
  }
  void TearDown() override {
    // The backend and its windows go first, so no download is still writing when the folder is
    // removed.
    EngineTest::TearDown();
    fs::remove_all(chosen_);
  }

  GtkNativeWindow& open_watched(const std::string& url, RecordingObserver& observer) {
    // The page bridge is off for these windows.
    GtkNativeWindow& window = open(url, observer, false);
    // Connected after the backend's own handler, so it sees each download once admitted or not.
    if (!watching_) {
      g_signal_connect(webkit_web_view_get_context(window.web_view()), "download-started",
                       G_CALLBACK(on_started), this);
      watching_ = true;
    }
    return window;
  }

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    // emplace_back on a deque leaves earlier records where they are, and the handlers below keep
    // the record's address as their data.
    Seen& seen = static_cast<DownloadTest*>(self)->seen_.emplace_back();
    // The extra reference keeps the download alive for checks made after the engine is done with
    // it.
    seen.download = GObjectPtr<WebKitDownload>::retain(download);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), &seen);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), &seen);
  }
  static void on_failed(WebKitDownload*, GError*, gpointer seen) { static_cast<Seen*>(seen)->failed = true; }
  static void on_finished(WebKitDownload*, gpointer seen) { static_cast<Seen*>(seen)->finished = true; }

  // A left click in the middle of `widget`, as the pointer gives it.
  static void click(GtkWidget* widget) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      // The event holds its own reference on the window, which gdk_event_free drops.
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
      // Coordinates are relative to the widget's window; an 800×600 view is hit at 400,300, which
      // lies on the full-page link of kStarter.
      event->button.x = gtk_widget_get_allocated_width(widget) / 2.0;
      event->button.y = gtk_widget_get_allocated_height(widget) / 2.0;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
      gdk_event_set_device(event, pointer);
      // Dispatched at once through GTK, as if the pointer had produced it.
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }

  static GtkWidget* dialog() { return visible_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG); }

  static std::string current_name(GtkWidget* chooser) {
    char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    std::string out = name ? name : "";
    g_free(name);
    return out;
  }

  // The user picks `folder` in the open dialog, keeping the name it suggests.
  std::vector<Step> choose(const fs::path& folder, std::string* suggested) {
    // Shared so that the action and the condition, each copied into its own lambda, see one
    // string.
    auto target = std::make_shared<std::string>();
    return {
        {nullptr, [] { return dialog() != nullptr; }},
        {[=] {
           *suggested = current_name(dialog());
           *target = (folder / *suggested).string();
           gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog()), folder.c_str());
         },
         // The chooser takes a folder in the background and refuses to answer before.
         [=] {
           char* current = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog()));
           // With folder /tmp/downloads-test-ab12 and the suggestion report.txt, the step waits
           // until the chooser reports /tmp/downloads-test-ab12/report.txt.
           bool ready = current && *target == current;
           g_free(current);
           return ready;
         }},
        {[] { gtk_dialog_response(GTK_DIALOG(dialog()), GTK_RESPONSE_ACCEPT); },
         [this] {
           // A chosen file that exists: the chooser asks whether to replace it, and the user agrees.
           GtkWidget* confirm = visible_toplevel(GTK_TYPE_MESSAGE_DIALOG);
           // Only a message dialog that has a parent window is answered, so a free-standing
           // message stays up for the test to find.
           if (confirm && gtk_window_get_transient_for(GTK_WINDOW(confirm))) {
             gtk_dialog_response(GTK_DIALOG(confirm), GTK_RESPONSE_ACCEPT);
           }
           // Assumes the download just chosen is the newest one announced.
           return !seen_.empty() && seen_.back().finished;
         }},
    };
  }

  bool nothing_in_default_folder(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      // With the error code, a path that cannot be checked counts as absent instead of throwing.
      if (fs::exists(fs::path(default_folder_) / name, ignored_)) return false;
    }
    return true;
  }

  LoopbackServer web_{{
      {"/top", LoopbackServer::html(kStarter)},
      {"/frame", LoopbackServer::html(kStarter)},
      {"/host", LoopbackServer::html("<script>const f = document.createElement('iframe');"
                                     "f.src = 'http://localhost:' + location.port + '/frame' + location.hash;"
                                     "document.documentElement.appendChild(f);</script>")},
      {"/file.txt", LoopbackServer::html("file bytes")},
      {"/attach", LoopbackServer::attachment("sheet bytes", "attachment; filename=\"../sheet.csv\"")},
      {"/short",
       [] {
         LoopbackServer::Response cut =
             LoopbackServer::attachment("cut", "attachment; filename=\"report.txt\"");
         // Content-Length then announces 1003 bytes while only 3 are sent before the connection
         // closes, so the download ends incomplete.
         cut.missing_bytes = 1000;
         return cut;
       }()},
  }};
  // The temporary folder the user picks in the chooser.
  fs::path chosen_;
  std::string default_folder_;
  bool watching_ = false;
  // Stable addresses: the signal handlers hold them.
  std::deque<Seen> seen_;
  // Mutable so that the const check can pass it to fs::exists.
  mutable std::error_code ignored_;
};

// `mode` is the fragment that picks how kStarter starts the download, `suggested` the name the
// chooser must offer, and `bytes` the file's expected content.
struct TopDocumentCase {
  std::string mode;
  std::string suggested;
  std::string bytes;
};

class TopDocumentDownload : public DownloadTest, public ::testing::WithParamInterface<TopDocumentCase> {};

// Every way a page starts a download, with or without the user's click, asks first: until the
// user has chosen, nothing is on disk; then the file is where the user chose and only there.
TEST_P(TopDocumentDownload, AsksAndSavesOnlyWhereTheUserChose) {
  const TopDocumentCase& c = GetParam();
  RecordingObserver observer;
  GtkNativeWindow* window = nullptr;
  std::string suggested;
  bool clean_while_asking = false;
  // The first step waits for the load to finish and the view to be mapped, because a click needs a
  // widget that has a window and a size.
  std::vector<Step> steps = {
      {[&] { window = &open_watched(web_.url("/top#" + c.mode), observer); },
       [&] { return !observer.finished.empty() && gtk_widget_get_mapped(GTK_WIDGET(window->web_view())); }},
      {[&] {
         // The other modes start the download from the page's script, without input.
         if (c.mode != "click") return;
         click(GTK_WIDGET(window->web_view()));
       },
       [&] { return dialog() != nullptr; }},
      {[&] { clean_while_asking = names_in(chosen_).empty() && nothing_in_default_folder({c.suggested}); },
       nullptr},
  };
  for (Step& step : choose(chosen_, &suggested)) steps.push_back(std::move(step));
  ASSERT_TRUE(run_steps(std::move(steps)));
  EXPECT_TRUE(clean_while_asking);
  EXPECT_EQ(suggested, c.suggested);
  // Exactly one entry, so no partial or temporary file sits beside the download.
  EXPECT_EQ(names_in(chosen_), std::vector<std::string>{c.suggested});
  EXPECT_EQ(read_file(chosen_ / c.suggested), c.bytes);
  // Also covers the names the other modes would use, in case one leaked into the default folder.
  EXPECT_TRUE(nothing_in_default_folder({c.suggested, "report.txt", "sheet.csv"}));
}

// The download attribute "../report.txt" must be offered as "report.txt", and the blob's name as
// "hidden_txt.exe"; the mode names each test.
INSTANTIATE_TEST_SUITE_P(Starts, TopDocumentDownload,
                         ::testing::Values(TopDocumentCase{"anchor", "report.txt", "file bytes"},
                                           TopDocumentCase{"click", "report.txt", "file bytes"},
                                           TopDocumentCase{"navigation", "sheet.csv", "sheet bytes"},
                                           TopDocumentCase{"blob", "hidden_txt.exe", "blob bytes"}),
                         [](const auto& info) { return info.param.mode; });

class ForeignFrameDownload : public DownloadTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ForeignFrameDownload, IsRefusedWithoutAQuestion) {
  RecordingObserver observer;
  // The single step waits for the newest download to end; a refused one still signals finished.
  ASSERT_TRUE(run_until([&] { open_watched(web_.url("/host#" + GetParam()), observer); },
                        [&] { return !seen_.empty() && seen_.back().finished; }));
  EXPECT_TRUE(seen_.back().failed);
  EXPECT_EQ(dialog(), nullptr);
  // Both the raw blob name and forms it could be turned into are checked.
  EXPECT_TRUE(nothing_in_default_folder(
      {"report.txt", "sheet.csv", "hiddentxt.exe", ".hidden\u202etxt.exe", "data.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Starts, ForeignFrameDownload,
                         ::testing::Values("anchor", "navigation", "blob", "data"));

TEST_F(DownloadTest, CancellingTheDialogWritesNothing) {
  RecordingObserver observer;
  ASSERT_TRUE(run_steps({
      {[&] { open_watched(web_.url("/top#navigation"), observer); }, [] { return dialog() != nullptr; }},
      {[] { gtk_dialog_response(GTK_DIALOG(dialog()), GTK_RESPONSE_CANCEL); },
       [&] { return !seen_.empty() && seen_.back().finished; }},
  }));
  // Cancelling the chooser makes the download fail.
  EXPECT_TRUE(seen_.back().failed);
  EXPECT_TRUE(names_in(chosen_).empty());
  EXPECT_TRUE(nothing_in_default_folder({"sheet.csv"}));
}

// What lies where the engine would have written, a file or an empty folder of the download's
// name, is never touched; the file the user chose is replaced, and only by a complete download.
TEST_F(DownloadTest, OnlyTheChosenFileIsReplacedAndOnlyByACompleteDownload) {
  // The default folder gets a file "report.txt" and an empty directory "sheet.csv"; the chosen
  // folder gets older "report.txt" and "sheet.csv" files.
  fs::path default_folder = default_folder_;
  fs::create_directories(default_folder);
  { std::ofstream(default_folder / "report.txt") << "mine"; }
  fs::create_directory(default_folder / "sheet.csv");
  { std::ofstream(chosen_ / "report.txt") << "kept"; }
  { std::ofstream(chosen_ / "sheet.csv") << "old sheet"; }

  // The anchor's download goes elsewhere: the chosen folder keeps its "report.txt" for the
  // download that is cut short.
  fs::create_directories(chosen_ / "elsewhere");
  std::string suggested;
  // Sized up front, so the references handed to open stay valid while the steps run.
  std::vector<RecordingObserver> observers(3);
  std::vector<Step> steps;
  // The navigation download replaces "sheet.csv" after the confirm prompt, while the cut-short one
  // targets "report.txt" in the same folder and must leave it as "kept".
  const std::vector<std::pair<std::string, fs::path>> downloads = {
      {"anchor", chosen_ / "elsewhere"}, {"navigation", chosen_}, {"short", chosen_}};
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    // `i` is copied; `downloads` and `observers` are captured by reference and outlive run_steps.
    steps.push_back(
        {[&, i] { open_watched(web_.url("/top#" + downloads[i].first), observers[i]); }, nullptr});
    for (Step& step : choose(downloads[i].second, &suggested)) steps.push_back(std::move(step));
  }
  steps.push_back({nullptr, [] { return visible_toplevel(GTK_TYPE_MESSAGE_DIALOG) != nullptr; }});
  // Nine steps with three downloads, so each step may wait up to 60 seconds.
  ASSERT_TRUE(run_steps(std::move(steps), std::chrono::seconds(60)));
  // The cut-short download told the user so.
  gtk_widget_destroy(visible_toplevel(GTK_TYPE_MESSAGE_DIALOG));

  EXPECT_EQ(read_file(default_folder / "report.txt"), "mine");
  EXPECT_TRUE(fs::is_directory(default_folder / "sheet.csv"));
  EXPECT_TRUE(fs::is_empty(default_folder / "sheet.csv"));
  EXPECT_EQ(read_file(chosen_ / "elsewhere" / "report.txt"), "file bytes");
  EXPECT_EQ(read_file(chosen_ / "sheet.csv"), "sheet bytes");
  EXPECT_EQ(read_file(chosen_ / "report.txt"), "kept");
  // No temporary file is left behind.
  EXPECT_EQ(names_in(chosen_), (std::vector<std::string>{"elsewhere", "report.txt", "sheet.csv"}));
  // These sit outside `chosen_`, which is all that TearDown removes.
  fs::remove(default_folder / "report.txt");
  fs::remove(default_folder / "sheet.csv");
}

TEST_F(DownloadTest, AnAllowedPopupsDownloadAsksTheSameWay) {
  RecordingObserver observer;
  // Lets window.open go through, so the popup's page can start its download.
  observer.new_window = [](const url::Url&) { return NewWindowResponse::allow; };
  page("/index.html", "<p>opener</p>");
  std::string suggested;
  GtkNativeWindow* window = nullptr;
  std::vector<Step> steps = {
      {[&] { window = &open_watched(web_.url("/file.txt"), observer); },
       [&] { return !observer.finished.empty(); }},
      {[&] { script(*window, "window.open('/top#navigation')"); }, nullptr},
  };
  for (Step& step : choose(chosen_, &suggested)) steps.push_back(std::move(step));
  ASSERT_TRUE(run_steps(std::move(steps)));
  // Exactly one popup was opened.
  EXPECT_EQ(window->popup_count(), 1u);
  EXPECT_EQ(read_file(chosen_ / "sheet.csv"), "sheet bytes");
}

}  // namespace
}  // namespace shell::gtk::testing
