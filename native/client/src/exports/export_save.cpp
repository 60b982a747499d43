#include "exports/export_save.hpp"

#include <fcntl.h>

#include <array>
#include <memory>
#include <optional>

#include "exports/export_commands.hpp"
#include "exports/staged_replacement.hpp"
#include "shell/url.hpp"

namespace quenlix {

namespace {

constexpr const char* kNotWritable = "The selected destination is not writable.";
constexpr const char* kCopyFailed =
    "The file could not be saved completely. Choose a destination and try again.";

CommandResult fail(const char* sentence) { return shell::make_error(sentence); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The dialog answers with a local path; a file URL is taken as the path it names.
std::optional<std::filesystem::path> local_destination(const std::string& chosen) {
  if (chosen.starts_with("/")) return std::filesystem::path(chosen);
  auto url = shell::url::Url::parse(chosen);
  if (!url || url->scheme() != "file" || !(url->hostname().empty() || url->hostname() == "localhost")) {
    return std::nullopt;
  }
  std::string path;
  const std::string encoded = url->pathname();
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    int high = i + 2 < encoded.size() && encoded[i] == '%' ? hex_value(encoded[i + 1]) : -1;
    int low = high >= 0 ? hex_value(encoded[i + 2]) : -1;
    if (low >= 0) {
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(path);
}

// The number of bytes copied from `from` to `to`, or none on a read or write failure.
std::optional<std::uint64_t> copy_through_buffer(int from, int to) {
  std::array<std::uint8_t, 8192> buffer;
  std::uint64_t copied = 0;
  for (;;) {
    auto got = read_some(from, buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return copied;
    if (!write_all(to, std::span(buffer).first(*got))) return std::nullopt;
    copied += *got;
  }
}

}  // namespace

CommandResult finish_export_blocking(ExportSaveJob job) {
  auto& transfer = job.export_;
  transfer.file.close();
  auto chosen = job.app.save_file_dialog(transfer.name);
  if (!chosen) return fail("The file save was interrupted.");
  if (!*chosen) return shell::Json(false);
  auto destination = local_destination(**chosen);
  if (!destination) return fail(kNotWritable);

  // The original is opened before the destination is touched, so that a missing original
  // leaves a file the user chose to replace as it was.
  FileHandle original(::open(transfer.part_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!original.is_open()) return fail("The prepared original is unavailable.");
  auto replacement = StagedReplacement::create(*destination);
  if (!replacement) return fail(kNotWritable);
  auto copied = copy_through_buffer(original.fd(), replacement->fd());
  if (!copied) return fail(kCopyFailed);
  if (*copied != transfer.written) return fail("The file was not saved completely. Try again.");
  if (!replacement->commit()) return fail(kCopyFailed);
  return shell::Json(true);
}

void export_finish(const shell::WebviewWindow& window, Exports& exports, const std::string& id,
                   std::uint64_t size, shell::OnceFunction<void(CommandResult)> reply) {
  if (auto refused = require_workspace_window(window)) return std::move(reply)(shell::make_error(*refused));
  std::optional<ActiveExport> taken;
  {
    auto lock = exports.lock();
    if (!lock) return std::move(reply)(fail("The file transfer is unavailable."));
    auto& active = lock->active();
    if (!active || active->id != id || active->written != size) {
      return std::move(reply)(fail("The original file is not complete. Try again."));
    }
    taken.emplace(std::move(*active));
    active.reset();
  }
  auto app = window.app_handle();
  // The job owns the transfer: run, dropped unrun or ended by an exception, destroying it
  // deletes the part file.
  app.runtime()
      .spawn_blocking([job = ExportSaveJob{std::move(*taken), app}]() mutable {
        return finish_export_blocking(std::move(job));
      })
      .then([reply = std::move(reply)](shell::Result<CommandResult> outcome) mutable {
        std::move(reply)(outcome ? *outcome : fail("The file save was interrupted."));
      });
}

}  // namespace quenlix
