/*
 * Writes a new file beside the target under a random hidden name and renames it over the target
 * only in commit. Until then the destructor deletes the new file, so a failed or abandoned
 * replacement leaves the target untouched.
 */
#include "exports/staged_replacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace quenlix {

namespace {

// The file a destination names: a link's target, resolved, or the path itself.
std::optional<std::filesystem::path> replaced_file(const std::filesystem::path& destination) {
  std::error_code error;
  // symlink_status does not follow links. A not_found result is allowed through, since the
  // destination may be a new file.
  auto status = std::filesystem::symlink_status(destination, error);
  if (error && status.type() != std::filesystem::file_type::not_found) return std::nullopt;
  if (status.type() == std::filesystem::file_type::symlink) {
    // canonical resolves the whole chain of links; a dangling link fails here and yields none.
    auto target = std::filesystem::canonical(destination, error);
    if (error) return std::nullopt;
    return target;
  }
  return destination;
}

std::string random_suffix() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char text[17];
  // Sixteen zero-padded hex digits plus the terminating NUL fill the 17 bytes.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

}  // namespace

std::optional<StagedReplacement> StagedReplacement::create(const std::filesystem::path& destination) {
  auto target = replaced_file(destination);
  if (!target || !target->has_filename()) return std::nullopt;
  struct stat existing {};
  bool exists = ::stat(target->c_str(), &existing) == 0;
  // ENOENT means the file will be created; any other stat error refuses.
  if (!exists && errno != ENOENT) return std::nullopt;
  if (exists && !S_ISREG(existing.st_mode)) return std::nullopt;

  auto folder = target->parent_path();
  if (folder.empty()) folder = ".";
  // O_EXCL never opens an existing file. A name clash tries a new suffix, up to 16 times. The
  // name, such as ".notes.txt.<16 hex>.tmp", keeps the new file in the target's folder, so the
  // rename never crosses a filesystem.
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto staged = folder / ("." + target->filename().string() + "." + random_suffix() + ".tmp");
    // 0666 before the umask: a new file gets the permissions any new file of the user would.
    FileHandle file(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.is_open()) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    StagedReplacement replacement(std::move(file), std::move(staged), std::move(*target));
    // On failure, returning none destroys `replacement`, which unlinks the new file. The mask
    // 07777 copies the setuid, setgid and sticky bits as well.
    if (exists && ::fchmod(replacement.fd(), existing.st_mode & 07777) != 0) return std::nullopt;
    return replacement;
  }
  return std::nullopt;
}

StagedReplacement::StagedReplacement(FileHandle file, std::filesystem::path staged,
                                     std::filesystem::path destination)
    : file_(std::move(file)), staged_(std::move(staged)), destination_(std::move(destination)) {}

StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : file_(std::move(other.file_)),
      staged_(std::exchange(other.staged_, {})),
      destination_(std::move(other.destination_)) {}

StagedReplacement::~StagedReplacement() {
  file_.close();
  if (!staged_.empty()) ::unlink(staged_.c_str());
}

bool StagedReplacement::commit() {
  // The data reaches the disk before the name points at it. On failure staged_ is still set, so
  // the destructor removes the new file.
  if (::fsync(file_.fd()) != 0 || !file_.close()) return false;
  if (::rename(staged_.c_str(), destination_.c_str()) != 0) return false;
  // The staged name now is the destination; clearing it keeps the destructor from unlinking the
  // saved file.
  staged_.clear();
  // The rename itself reaches the disk with the folder; a failure here loses nothing saved.
  auto folder = destination_.parent_path();
  FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.is_open()) ::fsync(dir.fd());
  return true;
}

}  // namespace quenlix
