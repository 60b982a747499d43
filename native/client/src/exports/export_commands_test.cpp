/*
 * Drives the export commands through the headless backend. Each test starts a transfer, sends
 * chunks whose arguments pass through the page's JSON reader, and checks both the JSON answers and
 * the part file on disk. The cases cover chunk order, argument reading before any state, the
 * workspace-page check, the order of begin's failure sentences, id digits, offset overflow, page
 * loads, a poisoned lock, and a write that fails partway.
 */
#include "exports/export_commands.hpp"

#include <signal.h>
#include <sys/resource.h>

#include "exports/export_test_support.hpp"
#include "shell/json_reader.hpp"

namespace quenlix {
namespace {

using shell::Json;
using testing_support::byte_array;
using testing_support::dispatch_call;
using testing_support::quoted;
using testing_support::workspace_page;

// These helpers call through dispatch_call, so every call also passes the command's argument
// reading.
class ExportCommands : public testing_support::ExportsTest {
 protected:
  static std::string begin(shell::headless::HeadlessBackend& b, const shell::AppHandle& app,
                           const std::string& name = "report.pdf") {
    // A failed begin is recorded and yields an empty id.
    auto reply = dispatch_call(b, app, "export_begin", Json{{"name", name}});
    EXPECT_TRUE(reply.ok) << reply.json;
    return reply.ok ? Json::parse(reply.json).get<std::string>() : std::string();
  }

  // The chunk as the page's reader makes it of the page's JSON text.
  static std::string chunk(shell::headless::HeadlessBackend& b, const shell::AppHandle& app,
                           const std::string& id, Json offset, Json bytes) {
    auto arguments = Json{{"id", id}, {"offset", offset}, {"bytes", bytes}};
    // The round trip through text lets the reader decide each number's kind, so 1.5 arrives as a
    // fraction, not as a cast integer.
    return dispatch_call(b, app, "export_chunk", *shell::read_json(arguments.dump())).json;
  }

  static std::uint64_t written(const shell::AppHandle& app) {
    auto lock = app.state<Exports>()->lock();
    // Reads zero when no transfer is held, so a zero does not by itself show that a transfer
    // exists.
    return lock && lock->active() ? lock->active()->written : 0;
  }
};

TEST_F(ExportCommands, StagesChunksInOrderAndCancelDeletesThePart) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    ASSERT_FALSE(id.empty());
    // The id is all decimal digits with no leading zero, as transfer_id forms it for a nonzero
    // clock.
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_NE(id.front(), '0');
    ASSERT_TRUE(std::filesystem::exists(part(id)));
    // Begin creates the part file empty.
    EXPECT_EQ(std::filesystem::file_size(part(id)), 0u);

    std::string first(kMaxChunkBytes, 'a');
    // 65536 bytes, the largest chunk accepted.
    EXPECT_EQ(chunk(b, app, id, 0, byte_array(first)), "null");
    EXPECT_EQ(written(app), kMaxChunkBytes);
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes, Json::array()), "null");  // empty: nothing changes
    const std::string binary(
        "\x00\xff"
        "z",
        3);
    // Bytes 0x00 and 0xff pass through unchanged; the count is now 65539.
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes, byte_array(binary)), "null");

    const auto incomplete = quoted("The file transfer is incomplete. Try again.");
    // Each refusal here leaves the count at 65539: this chunk is one byte over the size limit, and
    // the next two use an earlier offset and an offset one past the end.
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes + 3, byte_array(std::string(kMaxChunkBytes + 1, 'x'))),
              incomplete);
    EXPECT_EQ(chunk(b, app, id, 10, byte_array("late")), incomplete);
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes + 4, byte_array("gap")), incomplete);
    // A different id reads as expired rather than incomplete, because the id is checked first.
    EXPECT_EQ(chunk(b, app, "1" + id, kMaxChunkBytes + 3, byte_array("x")),
              quoted("The file transfer has expired."));

    // A second transfer is refused and the first goes on.
    EXPECT_EQ(dispatch_call(b, app, "export_begin", Json{{"name", "other.txt"}}).json,
              quoted("Finish or cancel the current file first."));
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes + 3, byte_array("!")), "null");
    // The refused calls wrote nothing, so the file holds only the accepted chunks, in order.
    EXPECT_TRUE(testing_support::read_file(part(id)) == first + binary + "!");

    // Cancelling with another id answers null and keeps the part file.
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", "12"}}).json, "null");
    EXPECT_TRUE(std::filesystem::exists(part(id)));
    // Cancelling the held id destroys the transfer and deletes its part file.
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, "null");
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    EXPECT_EQ(chunk(b, app, id, kMaxChunkBytes + 4, byte_array("x")),
              quoted("The file transfer has expired."));
    // A repeated cancel still answers null.
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, "null");
  });
}

TEST_F(ExportCommands, ReadsArgumentsBeforeAnythingElseAndWritesNothingOnABadOne) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    auto invalid = [](const char* key, const char* reason) {
      return quoted(std::string("invalid argument \"") + key + "\" for command export_chunk: " + reason);
    };
    // Each malformed argument is refused by the reader with its key and reason before the command
    // body runs.
    EXPECT_EQ(chunk(b, app, id, -1, byte_array("a")),
              invalid("offset", "expected an unsigned 64-bit integer, found a negative integer"));
    EXPECT_EQ(chunk(b, app, id, 1.5, byte_array("a")),
              invalid("offset",
                      "expected an unsigned 64-bit integer, found a number with a fraction or an exponent"));
    EXPECT_EQ(chunk(b, app, id, "0", byte_array("a")),
              invalid("offset", "expected an unsigned 64-bit integer, found a string"));
    EXPECT_EQ(chunk(b, app, id, 0, Json::array({1, 256})),
              invalid("bytes", "expected an array of bytes, found an element that is above 255"));
    EXPECT_EQ(chunk(b, app, id, 0, "abc"), invalid("bytes", "expected an array of bytes, found a string"));
    // An array instead of an object has no key "id".
    EXPECT_EQ(dispatch_call(b, app, "export_chunk", Json::array({id, 0})).json,
              quoted("invalid argument \"id\" for command export_chunk: the command needs the key"));
    // None of the refused calls touched the part file.
    EXPECT_EQ(std::filesystem::file_size(part(id)), 0u);

    // Keys the command does not name are ignored.
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}, {"reason", "done"}}).json, "null");
    // A missing name is caught by the reader; a present but bad name reaches the body's own
    // sentence.
    EXPECT_EQ(dispatch_call(b, app, "export_begin", Json::object()).json,
              quoted("invalid argument \"name\" for command export_begin: the command needs the key"));
    EXPECT_EQ(dispatch_call(b, app, "export_begin", Json{{"name", "a/b"}}).json,
              quoted("Choose a valid file name."));
    // Command names match exactly, so a different letter case is not handled and dispatch_command
    // returns false.
    EXPECT_FALSE(dispatch_command(shell::Invoke{"Export_begin", *app.get_webview_window("main"),
                                                Json::object(), shell::Responder(nullptr, "Export_begin")}));
  });
}

TEST_F(ExportCommands, RefusesEveryCallerButAWorkspacePageOverHttps) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    const auto refused = quoted("Open files from your Quenlix workspace.");
    // The pages are the launcher page, plain http on the workspace host, another https host, and a
    // URL with user info on the workspace host.
    for (const auto& page :
         {std::string(testing_support::kLauncherPage), "http://" + std::string(workspace_host()) + "/app",
          std::string("https://example.test/app"),
          "https://user@" + std::string(workspace_host()) + "/app"}) {
      b.load_page("main", page);
      // A held transfer is not looked at: the caller is refused before any state.
      EXPECT_EQ(dispatch_call(b, app, "export_begin", Json{{"name", "x"}}).json, refused) << page;
      EXPECT_EQ(chunk(b, app, id, 0, byte_array("x")), refused) << page;
      EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, refused) << page;
      // export_finish makes the same check, so all four commands are refused.
      EXPECT_EQ(dispatch_call(b, app, "export_finish", Json{{"id", id}, {"size", 0}}).json, refused) << page;
    }
  });
}

TEST_F(ExportCommands, BeginFailsWithTheSentenceOfTheStepThatFails) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto begin_reply = [&](const std::string& name) {
      return dispatch_call(b, app, "export_begin", Json{{"name", name}}).json;
    };
    // The cache folder is resolved before the name is checked.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(begin_reply("bad/name"), quoted("Device storage is unavailable."));
    // Both variables are restored so that later steps find the cache folder again.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);

    std::filesystem::create_directories(parts().parent_path());
    // A plain file at the folder's path makes create_directories fail.
    testing_support::write_file(parts(), "a file where the folder should be");
    EXPECT_EQ(begin_reply("ok.txt"), quoted("The temporary export folder is unavailable."));
    std::filesystem::remove(parts());
    // The failed begin holds no transfer.
    EXPECT_FALSE(app.state<Exports>()->lock()->active());

    // The folder is made with its parents.
    auto id = begin(b, app);
    EXPECT_TRUE(std::filesystem::is_directory(parts()));
  });
}

TEST(TransferId, IsTheDecimalNanosecondsWithoutLeadingZeros) {
  // Zero yields a single digit.
  EXPECT_EQ(transfer_id(0, 0), "0");
  EXPECT_EQ(transfer_id(0, 7), "7");
  EXPECT_EQ(transfer_id(1, 5), "1000000005");
  EXPECT_EQ(transfer_id(1765800000, 123456789), "1765800000123456789");
  // Past 2^64 nanoseconds the 128-bit sum still holds.
  EXPECT_EQ(transfer_id(18446744073ull, 709551616), "18446744073709551616");
  // The largest inputs need 29 digits, far beyond 64 bits.
  EXPECT_EQ(transfer_id(UINT64_MAX, 999999999), "18446744073709551615999999999");
}

TEST_F(ExportCommands, AChunkWhoseEndOverflowsSixtyFourBitsIsRefused) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    // The count is set directly so the limit can be reached without sending that many bytes.
    app.state<Exports>()->lock()->active()->written = UINT64_MAX - 2;
    EXPECT_EQ(chunk(b, app, id, UINT64_MAX - 2, byte_array("abc")),
              quoted("The file size cannot be represented on this device."));
    EXPECT_EQ(chunk(b, app, id, UINT64_MAX - 2, byte_array("ab")), "null");
    EXPECT_EQ(written(app), UINT64_MAX);
  });
}

TEST_F(ExportCommands, APageLoadThatStartsInWindowMainDiscardsTheTransfer) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    auto main = *app.get_webview_window("main");
    // A finished load in main, and a started load in another window, both leave the transfer
    // alone.
    handle_page_load(main, shell::PageLoad::finished);
    // The second window reuses main's configuration under another label.
    auto entry = app.context().config.windows.front();
    entry.label = "other";
    auto other = shell::WindowBuilder(app, entry).build();
    ASSERT_TRUE(other.ok());
    handle_page_load(*other, shell::PageLoad::started);
    // An outside link is handed to the system and loads nothing in window main.
    EXPECT_FALSE(b.navigate_main_frame("main", "https://example.test/elsewhere"));
    EXPECT_TRUE(std::filesystem::exists(part(id)));
    // The transfer still accepts chunks after those events.
    EXPECT_EQ(chunk(b, app, id, 0, byte_array("kept")), "null");

    b.load_page("main", workspace_page("/app/files"));  // a reload on the workspace itself
    // The load that started in main destroyed the transfer and its part file.
    EXPECT_FALSE(std::filesystem::exists(part(id)));
    EXPECT_EQ(chunk(b, app, id, 4, byte_array("x")), quoted("The file transfer has expired."));
  });
}

TEST_F(ExportCommands, APoisonedLockAnswersEveryCommandAndIsLeftAloneByPageLoads) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    auto exports = app.state<Exports>();
    // Throwing while the lock is held poisons it, so later lock() calls yield nothing.
    try {
      auto lock = exports->lock();
      throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(exports->lock());
    const auto unavailable = quoted("The file transfer is unavailable.");
    EXPECT_EQ(dispatch_call(b, app, "export_begin", Json{{"name", "x"}}).json, unavailable);
    EXPECT_EQ(chunk(b, app, id, 0, byte_array("x")), unavailable);
    EXPECT_EQ(dispatch_call(b, app, "export_cancel", Json{{"id", id}}).json, unavailable);
    EXPECT_EQ(dispatch_call(b, app, "export_finish", Json{{"id", id}, {"size", 0}}).json, unavailable);
    b.load_page("main", workspace_page());
    clear_active_export(*exports);
    // Neither the page load nor clear_active_export can reach the transfer, so the part file
    // survives.
    EXPECT_TRUE(std::filesystem::exists(part(id)));
  });
}

// The disk fills in the middle of a chunk (here: the file-size limit is reached).
TEST_F(ExportCommands, AFailedWriteCutsThePartBackToWhatWasCounted) {
  run([&](shell::headless::HeadlessBackend& b, const shell::AppHandle& app) {
    auto id = begin(b, app);
    std::string first(1000, 'a');
    ASSERT_EQ(chunk(b, app, id, 0, byte_array(first)), "null");

    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // At 1500 bytes, a 1000-byte chunk at offset 1000 crosses the limit partway.
    limit.rlim_cur = 1500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto failed = chunk(b, app, id, 1000, byte_array(std::string(1000, 'b')));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(failed, quoted("The device could not prepare the complete file."));
    // After the cut, both the count and the file size are back at 1000.
    EXPECT_EQ(written(app), 1000u);
    EXPECT_EQ(std::filesystem::file_size(part(id)), 1000u);
    // The transfer is kept and the retried chunk lands right after the counted bytes.
    ASSERT_EQ(chunk(b, app, id, 1000, byte_array("tail")), "null");
    EXPECT_EQ(testing_support::read_file(part(id)), first + "tail");
  });
}

}  // namespace
}  // namespace quenlix
