/*
 * Tests export_finish end to end on the headless backend, driving every command through the
 * dispatch as the page would. stage begins a transfer and sends its chunks, and finish calls
 * export_finish and returns the raw reply text. The backend's save_dialog_answers queue supplies
 * each dialog's result, and save_dialog_suggestions records the names offered. Each case then
 * checks the reply, the destination's bytes, that the part file is gone, and that no temporary
 * file is left beside the destination.
 */
#include "exports/export_save.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <future>

#include "exports/export_commands.hpp"
#include "exports/export_test_support.hpp"

namespace quenlix {
namespace {

using shell::Json;
using testing_support::byte_array;
using testing_support::dispatch_call;
using testing_support::quoted;
using testing_support::read_file;
using testing_support::workspace_page;
using testing_support::write_file;

// Adds saved_, a fresh destination folder for each test, to the cache folder that ExportsTest sets
// up, so expect_only sees only what a save wrote.
class ExportSave : public testing_support::ExportsTest {
 protected:
  // Begins a transfer of `content` in chunks of at most `chunk_size` bytes; returns its id.
  static std::string stage(shell::headless::HeadlessBackend& b, const shell::AppHandle& app,
                           const std::string& content, const std::string& name = "report.pdf",
                           std::size_t chunk_size = kMaxChunkBytes) {
    // export_begin answers with the new id as a JSON string, which is parsed back into plain text.
    auto begun = dispatch_call(b, app, "export_begin", Json{{"name", name}});
    EXPECT_TRUE(begun.ok) << begun.json;
    auto id = Json::parse(begun.json).get<std::string>();
    // Offsets are byte positions in `content`: "abcde" with chunk_size 2 sends "ab" at 0, "cd" at
    // 2 and "e" at 4. Empty content sends no chunk at all, so the transfer is only begun.
    for (std::size_t at = 0; at < content.size(); at += chunk_size) {
      auto sent = dispatch_call(
          b, app, "export_chunk",
          Json{{"id", id}, {"offset", at}, {"bytes", byte_array(content.substr(at, chunk_size))}});
      // An accepted chunk replies with JSON null; anything else is a refusal sentence.
      EXPECT_EQ(sent.json, "null");
    }
    return id;
  }

  static std::string finish(shell::headless::HeadlessBackend& b, const shell::AppHandle& app,
                            const std::string& id, std::uint64_t size) {
    // The reply is "true" (saved), "false" (cancelled) or a quoted sentence.
    return dispatch_call(b, app, "export_finish", Json{{"id", id}, {"size", size}}).json;
  }

  // The destination folder holds exactly these names: no temporary file was left behind.
  void expect_only(const std::vector<std::string>& names) {
    // directory_iterator gives no order, so the names are sorted; callers must pass `names`
    // already sorted.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(saved_.path()))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  std::string destination(const std::string& name) const { return (saved_.path() / name).string(); }

  testing_support::TempFolder saved_;
};

TEST_F(ExportSave, SavesTheStagedBytesWhereTheUserChoseAndDeletesThePart) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    std::string content;
    // i*7 % 251 cycles through 0..250 in a scrambled order (0, 7, 14, … and 1 at i=36), so a chunk
    // written at the wrong offset would change the saved bytes.
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7 % 251);
    auto id = stage(b, app, content, "Quarterly report.pdf");

    // One byte short: refused, and the transfer stays to take more chunks.
    EXPECT_EQ(finish(b, app, id, content.size() - 1),
              quoted("The original file is not complete. Try again."));
    // An id that matches no transfer gets the same sentence as an incomplete one.
    EXPECT_EQ(finish(b, app, "9" + id, content.size()),
              quoted("The original file is not complete. Try again."));
    // Neither refusal opened the save dialog.
    EXPECT_TRUE(b.save_dialog_suggestions.empty());
    // The refused finish left the transfer open: a chunk at the next offset is still accepted.
    ASSERT_EQ(dispatch_call(b, app, "export_chunk",
                            Json{{"id", id}, {"offset", content.size()}, {"bytes", byte_array("!")}})
                  .json,
              "null");
    content += "!";

    // The answer is queued before finish, which takes it when its dialog opens.
    b.save_dialog_answers.push_back(std::optional<std::string>(destination("report.pdf")));
    EXPECT_EQ(finish(b, app, id, content.size()), "true");
    // The dialog is offered the name given to export_begin, not the destination's name.
    EXPECT_EQ(b.save_dialog_suggestions, std::vector<std::string>{"Quarterly report.pdf"});
    EXPECT_EQ(read_file(destination("report.pdf")), content);
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    expect_only({"report.pdf"});
    // The page always ends with a cancel, which finds nothing; later commands find nothing either.
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, "null");
    EXPECT_EQ(finish(b, app, id, content.size()), quoted("The original file is not complete. Try again."));
  });
}

TEST_F(ExportSave, EmptyFilesCancelledDialogsAndFileUrls) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = stage(b, app, "", "empty.txt");
    // An empty transfer still saves, creating a zero-byte file.
    b.save_dialog_answers.push_back(std::optional<std::string>(destination("empty.txt")));
    EXPECT_EQ(finish(b, app, id, 0), "true");
    EXPECT_TRUE(std::filesystem::exists(destination("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(destination("empty.txt")), 0u);

    id = stage(b, app, "abc");
    // An empty optional is a cancelled dialog: the reply is "false" and the part is still deleted.
    b.save_dialog_answers.push_back(std::optional<std::string>());
    EXPECT_EQ(finish(b, app, id, 3), "false");
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, "null");

    id = stage(b, app, "by url");
    // A file URL is accepted and its %20 is decoded, so the bytes land in "a b.txt".
    b.save_dialog_answers.push_back(std::optional<std::string>("file://" + destination("a%20b.txt")));
    EXPECT_EQ(finish(b, app, id, 6), "true");
    EXPECT_EQ(read_file(destination("a b.txt")), "by url");

    id = stage(b, app, "web");
    // A URL of any other scheme is refused as not writable.
    b.save_dialog_answers.push_back(std::optional<std::string>("https://example.test/a.txt"));
    EXPECT_EQ(finish(b, app, id, 3), quoted("The selected destination is not writable."));
    EXPECT_FALSE(std::filesystem::exists(part(id)));

    id = stage(b, app, "no dialog");
    // A dialog that fails to show ends the save as interrupted.
    b.save_dialog_answers.push_back(shell::make_error("the dialog could not be shown"));
    EXPECT_EQ(finish(b, app, id, 9), quoted("The file save was interrupted."));
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    // Of all five saves only the two successful ones left anything behind.
    expect_only({"a b.txt", "empty.txt"});
  });
}

TEST_F(ExportSave, ReplacesAnExistingFileAndKeepsItsPermissions) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    // The old content is longer than the new, so any leftover tail bytes would show in the read.
    write_file(destination("notes.txt"), "the old content, longer than the new");
    ASSERT_EQ(chmod(destination("notes.txt").c_str(), 0640), 0);
    auto id = stage(b, app, "new content");
    b.save_dialog_answers.push_back(std::optional<std::string>(destination("notes.txt")));
    EXPECT_EQ(finish(b, app, id, 11), "true");
    EXPECT_EQ(read_file(destination("notes.txt")), "new content");
    // 0640 is owner read and write plus group read, the mode set before the save.
    EXPECT_EQ(std::filesystem::status(destination("notes.txt")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    // Through a link, the file it names is replaced and the link stays.
    std::filesystem::create_symlink(destination("notes.txt"), destination("link.txt"));
    id = stage(b, app, "via link");
    b.save_dialog_answers.push_back(std::optional<std::string>(destination("link.txt")));
    EXPECT_EQ(finish(b, app, id, 8), "true");
    // The link is resolved before replacing, so the rename goes over notes.txt and the link itself
    // is untouched.
    EXPECT_TRUE(std::filesystem::is_symlink(destination("link.txt")));
    EXPECT_EQ(read_file(destination("notes.txt")), "via link");
    expect_only({"link.txt", "notes.txt"});
  });
}

TEST_F(ExportSave, ANewTransferMayBeginWhileTheDialogIsOpen) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto first = stage(b, app, "first");
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    bool dialog_open = false;
    // The hook runs on the job's thread while the dialog is open. It posts a flag to the main loop
    // and then blocks until the test answers, which keeps the dialog open while the test goes on.
    b.while_save_dialog_open = [&](const std::string&) {
      b.post([&] { dialog_open = true; });
      answered.wait();
    };
    b.save_dialog_answers.push_back(std::optional<std::string>(destination("first.txt")));
    // Sent without waiting, unlike dispatch_call, so the test can dispatch more commands while
    // this finish is still running.
    auto reply = std::make_shared<shell::headless::Reply>();
    ASSERT_TRUE(dispatch_command(shell::Invoke{"export_finish", *app.get_webview_window("main"),
                                               Json{{"id", first}, {"size", 5}},
                                               shell::Responder(b.reply_to(reply), "export_finish")}));
    ASSERT_TRUE(b.run_until([&] { return dialog_open; }));

    // The slot is free: commands for the old id find nothing, a page load leaves the save alone.
    EXPECT_EQ(
        dispatch_call(b, app, "export_chunk", Json{{"id", first}, {"offset", 5}, {"bytes", byte_array("x")}})
            .json,
        quoted("The file transfer has expired."));
    EXPECT_EQ(finish(b, app, first, 5), quoted("The original file is not complete. Try again."));
    // Loading a page does not touch a save already handed to the job: the first part is still
    // there.
    b.load_page("main", workspace_page("/app/files"));
    auto second = stage(b, app, "second");
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(part(first)));

    // Releasing the hook closes the dialog, and the job saves and replies.
    answer.set_value();
    ASSERT_TRUE(b.run_until([&] { return reply->settled; }));
    b.while_save_dialog_open = nullptr;
    EXPECT_EQ(reply->json, "true");
    EXPECT_EQ(read_file(destination("first.txt")), "first");
    EXPECT_FALSE(std::filesystem::exists(part(first)));
    // Finishing the first save deleted only its own part.
    EXPECT_TRUE(std::filesystem::exists(part(second)));
  });
}

// Each failure leaves the file the user chose to replace byte for byte as it was, removes
// every temporary file and deletes the part.
TEST_F(ExportSave, AFailedSaveNeverDamagesTheFileItWouldReplace) {
  const std::string original = "precious content the user keeps";
  const std::string content(100000, 'n');
  // prepare gets the existing file and the part, may alter either or the process limits, and
  // returns the path the dialog answers with. undo reverses what prepare changed.
  struct Case {
    std::string name;
    std::string sentence;
    std::function<std::string(const std::string& existing, const std::filesystem::path& part)> prepare;
    std::function<void()> undo = [] {};
  };
  // The file size limit is saved so that undo can restore it exactly.
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the test
  // process.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  std::vector<Case> cases = {
      {"the part file is removed before the save", "The prepared original is unavailable.",
       [](const std::string& existing, const std::filesystem::path& part) {
         std::filesystem::remove(part);
         return existing;
       }},
      {"the disk fills in the middle of the copy",
       "The file could not be saved completely. Choose a destination and try again.",
       [&](const std::string& existing, const std::filesystem::path&) {
         rlimit limit = old_limit;
         // 30000 bytes is below the 100000 being saved, so the copy into the new file fails
         // partway.
         limit.rlim_cur = 30000;
         EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
         return existing;
       },
       [&] { setrlimit(RLIMIT_FSIZE, &old_limit); }},
      {"the part holds more than was counted", "The file was not saved completely. Try again.",
       [](const std::string& existing, const std::filesystem::path& part) {
         // The part now holds 100005 bytes while finish is told 100000.
         std::ofstream(part, std::ios::binary | std::ios::app) << "stray";
         return existing;
       }},
      {"the destination is a folder", "The selected destination is not writable.",
       [](const std::string& existing, const std::filesystem::path&) { return existing + ".d"; }},
      {"the destination's folder does not exist", "The selected destination is not writable.",
       [](const std::string& existing, const std::filesystem::path&) {
         return std::filesystem::path(existing).parent_path() / "missing" / "x.txt";
       }},
  };
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    // keep.txt.d is a folder, the destination of the fourth case.
    std::filesystem::create_directory(destination("keep.txt.d"));
    write_file(destination("keep.txt"), original);
    for (const auto& c : cases) {
      auto id = stage(b, app, content);
      b.save_dialog_answers.push_back(
          std::optional<std::string>(c.prepare(destination("keep.txt"), part(id))));
      auto reply = finish(b, app, id, content.size());
      // The limit is lifted at once, before the next case stages 100000 bytes into a new part
      // file.
      c.undo();
      EXPECT_EQ(reply, quoted(c.sentence)) << c.name;
      EXPECT_EQ(read_file(destination("keep.txt")), original) << c.name;
      EXPECT_FALSE(std::filesystem::exists(part(id))) << c.name;
      expect_only({"keep.txt", "keep.txt.d"});
    }

    // A file the system will not let anyone replace.
    const std::string system_file = "/proc/version";
    // /proc/version can be read but not replaced; its content must be the same after the failed
    // save.
    const auto before = read_file(system_file);
    auto id = stage(b, app, content);
    b.save_dialog_answers.push_back(std::optional<std::string>(system_file));
    EXPECT_EQ(finish(b, app, id, content.size()), quoted("The selected destination is not writable."));
    EXPECT_EQ(read_file(system_file), before);
    EXPECT_FALSE(std::filesystem::exists(part(id)));
  });
  // Restored only after run, once every save in the scenario has ended.
  signal(SIGXFSZ, old_handler);
}

TEST_F(ExportSave, AJobThatEndsAbnormallyOrNeverRunsDeletesItsPart) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = stage(b, app, "data");
    // A hook that throws makes the job end by an exception, which is reported as interrupted.
    b.while_save_dialog_open = [](const std::string&) { throw std::runtime_error("the dialog broke down"); };
    EXPECT_EQ(finish(b, app, id, 4), quoted("The file save was interrupted."));
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    b.while_save_dialog_open = nullptr;

    id = stage(b, app, "data");
    std::optional<ActiveExport> taken;
    {
      // The transfer is taken out of the slot under the lock, as export_finish would take it.
      auto lock = app.state<Exports>()->lock();
      taken.emplace(std::move(*lock->active()));
      // The moved-from value owns no part path, so resetting it deletes nothing.
      lock->active().reset();
    }
    auto state = std::make_shared<shell::detail::JoinState<CommandResult>>();
    // The job is captured by the work, so the part's only owner now lives inside it.
    auto work = [job = ExportSaveJob{std::move(*taken), app}]() mutable {
      return finish_export_blocking(std::move(job));
    };
    taken.reset();
    // Destroying the job without running it destroys the work and its ActiveExport, whose
    // destructor deletes the part; the join state is then left without a good result.
    std::make_unique<shell::detail::FunctionJob<CommandResult, decltype(work)>>(std::move(work), state)
        .reset();
    EXPECT_FALSE(shell::JoinHandle<CommandResult>(state).wait().ok());
    EXPECT_FALSE(std::filesystem::exists(part(id)));
  });
}

}  // namespace
}  // namespace quenlix
