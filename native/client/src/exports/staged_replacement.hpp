#pragma once
// Replacing a file without ever destroying it on failure: the new content goes into a fresh
// file in the destination's own folder, reaches the disk, takes over the existing file's
// permission bits, and only then is renamed over the destination. Until commit() succeeds,
// destroying the object removes the new file and leaves the destination as it was.

#include <filesystem>
#include <optional>

#include "exports/file_handle.hpp"

namespace quenlix {

class StagedReplacement {
 public:
  // None when the destination is no regular file (a folder, say) or its folder takes no new
  // file. A link is followed: the file it names is the one replaced.
  static std::optional<StagedReplacement> create(const std::filesystem::path& destination);

  StagedReplacement(StagedReplacement&& other) noexcept;
  StagedReplacement& operator=(StagedReplacement&&) = delete;
  ~StagedReplacement();

  int fd() const { return file_.fd(); }
  const std::filesystem::path& staged_path() const { return staged_; }
  // Flushes, closes and renames the new file over the destination. False on any failure, the
  // new file then removed.
  bool commit();

 private:
  StagedReplacement(FileHandle file, std::filesystem::path staged, std::filesystem::path destination);

  FileHandle file_;
  std::filesystem::path staged_;
  std::filesystem::path destination_;
};

}  // namespace quenlix
