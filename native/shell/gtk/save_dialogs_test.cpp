/*
 * Tests the backend's save and message dialogs through the event loop. Workers started with
 * std::async block inside `save_file_dialog` while `run_steps` drives the main loop, finds the
 * visible dialog by type and answers it with `gtk_dialog_response`. The futures are read only
 * after the loop has returned.
 */
#include <future>
#include <thread>

#include "engine_test_fixture.hpp"

namespace shell::gtk::testing {
namespace {

class DialogTest : public EngineTest {
 protected:
  static GtkWidget* open_dialog(GType type) { return visible_toplevel(type); }
};

TEST_F(DialogTest, ASaveDialogAnswersTheWorkerThatWaitsForIt) {
  std::future<Result<std::optional<std::string>>> chosen;
  std::future<Result<std::optional<std::string>>> cancelled;
  GtkWidget* dialog = nullptr;
  auto dialog_open = [&] { return (dialog = open_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; };
  std::string folder = g_get_tmp_dir();
  ASSERT_TRUE(run_steps({
      {[&] {
         // The worker stays blocked until the dialog is answered; this step only waits for the
         // dialog to appear.
         chosen = std::async(std::launch::async, [&] { return backend_->save_file_dialog("export.zip"); });
       },
       dialog_open},
      {[&] {
         GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
         char* name = gtk_file_chooser_get_current_name(chooser);
         EXPECT_STREQ(name, "export.zip");
         g_free(name);
         EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
         // No parent window is given, so the dialog is transient for nothing.
         EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
         gtk_file_chooser_set_current_folder(chooser, folder.c_str());
       },
       // The chooser takes a folder in the background and refuses to answer before.
       [&] {
         char* current = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
         // Ready once the chooser's filename is the folder joined with the suggested name, e.g.
         // "/tmp" gives "/tmp/export.zip".
         bool ready = current && folder + "/export.zip" == current;
         g_free(current);
         return ready;
       }},
      {[&] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT); },
       [&] { return chosen.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }},
      {[&] {
         cancelled = std::async(std::launch::async, [&] { return backend_->save_file_dialog("other.zip"); });
       },
       dialog_open},
      {[&] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); },
       [&] { return cancelled.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }},
  }));
  auto path = chosen.get();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), folder + "/export.zip");
  // Cancelling succeeds with no path rather than failing.
  auto none = cancelled.get();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), std::nullopt);
}

// On the main thread the call fails at once rather than blocking the loop it needs. A worker left
// waiting when the loop ends gets an error.
TEST_F(DialogTest, ASaveDialogFailsRatherThanBlockTheLoop) {
  std::future<Result<std::optional<std::string>>> abandoned;
  ASSERT_TRUE(run_steps({
      {[&] { EXPECT_FALSE(backend_->save_file_dialog("x").ok()); }, nullptr},
      {[&] { abandoned = std::async(std::launch::async, [&] { return backend_->save_file_dialog("y"); }); },
       [&] { return open_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG) != nullptr; }},
  }));
  // The loop ended with the dialog open: the waiting worker gets an error, not a hang.
  EXPECT_FALSE(abandoned.get().ok());
  // After the loop has ended, a call from another thread also fails instead of waiting.
  std::thread([&] { EXPECT_FALSE(backend_->save_file_dialog("z").ok()); }).join();
}

// `show_message` returns before the dialog is answered. The dialog is not modal and goes away on
// OK.
TEST_F(DialogTest, AMessageReturnsAtOnceAndGoesAwayOnOk) {
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(run_steps({
      {[&] { backend_->show_message("Title", "Something happened"); },
       [&] { return (dialog = open_dialog(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }},
      {[&] {
         EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Title");
         EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(dialog)));
         gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
       },
       [&] { return open_dialog(GTK_TYPE_MESSAGE_DIALOG) == nullptr; }},
  }));
}

}  // namespace
}  // namespace shell::gtk::testing
