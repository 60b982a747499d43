/*
 * Stages a file that the page sends in chunks into a part file in the cache folder, one transfer
 * at a time. Each command first refuses any caller that is not a workspace page, then takes the
 * Exports lock and answers a sentence if the lock is poisoned. export_begin opens a part file that
 * must not already exist, named by a clock-derived id. export_chunk appends only at the counted
 * end. export_cancel, or a load that starts in window main, drops the held transfer.
 */
#include "exports/export_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "config.hpp"
#include "exports/export_name.hpp"
#include "exports/part_folder.hpp"
#include "url_policy.hpp"

namespace quenlix {

namespace {

CommandResult fail(const char* sentence) { return shell::make_error(sentence); }

// The answer every command gives when the Exports lock is poisoned.
constexpr const char* kUnavailable = "The file transfer is unavailable.";

}  // namespace

std::optional<std::string> require_workspace_window(const shell::WebviewWindow& window) {
  auto page = window.url();
  // A window that has no URL is refused just like one on another page.
  if (!page || !is_workspace_page(*page)) {
    return std::string("Open files from your Quenlix workspace.");
  }
  return std::nullopt;
}

std::string transfer_id(std::uint64_t seconds, std::uint32_t nanoseconds) {
  __extension__ using u128 = unsigned __int128;
  // Seconds times 10^9 can pass 2^64, so the sum is formed in 128 bits; seconds 1 and nanoseconds
  // 5 give 1000000005.
  u128 value = static_cast<u128>(seconds) * 1'000'000'000u + nanoseconds;
  std::string digits;
  // Each pass prepends the lowest digit, and the do-while emits at least one, so zero gives "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

CommandResult export_begin(const shell::WebviewWindow& window, Exports& exports, const std::string& name) {
  if (auto refused = require_workspace_window(window)) return shell::make_error(*refused);
  auto lock = exports.lock();
  if (!lock) return fail(kUnavailable);
  // Only one transfer is held at a time; a second begin leaves the first one untouched.
  if (lock->active()) return fail("Finish or cancel the current file first.");
  auto folder = part_folder(window.app_handle());
  if (!folder) return fail("Device storage is unavailable.");
  if (!is_valid_export_name(name)) return fail("Choose a valid file name.");
  std::error_code error;
  // Parent folders are made too; an existing folder is no error, but a plain file in its place is.
  std::filesystem::create_directories(*folder, error);
  if (error) return fail("The temporary export folder is unavailable.");

  timespec now{};
  // A negative second count would wrap in the unsigned cast, so it is refused.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0)
    return fail("The device clock is unavailable.");
  auto id = transfer_id(static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec));
  auto part_path = *folder / (id + kPartExtension);
  // O_EXCL makes the open fail if a part with this id already exists; mode 0600 limits access to
  // the owner.
  FileHandle file(::open(part_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.is_open()) return fail("The export could not be prepared.");
  // The transfer is stored only after every step has succeeded, so a failing begin holds nothing.
  lock->active().emplace(std::move(file), id, name, std::move(part_path));
  return shell::Json(std::move(id));
}

CommandResult export_chunk(const shell::WebviewWindow& window, Exports& exports, const std::string& id,
                           std::uint64_t offset, const shell::Bytes& bytes) {
  if (auto refused = require_workspace_window(window)) return shell::make_error(*refused);
  auto lock = exports.lock();
  if (!lock) return fail(kUnavailable);
  auto& active = lock->active();
  if (!active || active->id != id) return fail("The file transfer has expired.");
  // The offset must equal the bytes counted so far, so chunks land strictly in order with no gap
  // or repeat. After 65536 bytes, only offset 65536 is taken.
  if (bytes.size() > kMaxChunkBytes || offset != active->written) {
    return fail("The file transfer is incomplete. Try again.");
  }
  // Refuses when offset plus size would pass UINT64_MAX. At offset UINT64_MAX - 2, three bytes are
  // refused and two are taken.
  if (bytes.size() > UINT64_MAX - offset) return fail("The file size cannot be represented on this device.");
  if (!write_all(active->file.fd(), bytes)) {
    // Bytes that did reach the file before the failure would sit in front of the next chunk
    // and corrupt the saved file: cut them off again.
    if (::ftruncate(active->file.fd(), static_cast<off_t>(active->written)) != 0 ||
        ::lseek(active->file.fd(), static_cast<off_t>(active->written), SEEK_SET) < 0) {
      // The part no longer matches what was counted; a transfer that cannot go on is dropped.
      active.reset();
    }
    return fail("The device could not prepare the complete file.");
  }
  // Because offset equals written, this adds the chunk size, and an empty chunk changes nothing.
  active->written = offset + bytes.size();
  return shell::Json(nullptr);
}

CommandResult export_cancel(const shell::WebviewWindow& window, Exports& exports, const std::string& id) {
  if (auto refused = require_workspace_window(window)) return shell::make_error(*refused);
  auto lock = exports.lock();
  if (!lock) return fail(kUnavailable);
  // An unknown or stale id is no error: the call answers null and the held transfer stays.
  if (lock->active() && lock->active()->id == id) lock->active().reset();
  return shell::Json(nullptr);
}

void clear_active_export(Exports& exports) {
  // A poisoned lock yields nothing, so the transfer is then kept.
  if (auto lock = exports.lock()) lock->active().reset();
}

void handle_page_load(const shell::WebviewWindow& window, shell::PageLoad event) {
  // Only the start of a load in window main counts; finished loads and other windows leave the
  // transfer alone.
  if (event != shell::PageLoad::started || window.label() != kMainWindowLabel) return;
  if (auto exports = window.app_handle().state<Exports>()) clear_active_export(*exports);
}

}  // namespace quenlix
