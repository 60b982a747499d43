#include "exports/stale_exports.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "exports/part_folder.hpp"

namespace quenlix {

namespace {

constexpr std::chrono::seconds kStaleAfter{86400};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool is_part_file_name(std::string_view name) {
  constexpr std::string_view kExtension = kPartExtension;
  if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return false;
  auto stem = name.substr(0, name.size() - kExtension.size());
  return stem.find_first_not_of("0123456789") == std::string_view::npos;
}

void remove_stale_parts(const std::filesystem::path& folder,
                        const std::function<std::chrono::system_clock::time_point()>& now) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;
  int dir_fd = dirfd(dir.get());
  while (dirent* entry = readdir(dir.get())) {
    if (!is_part_file_name(entry->d_name)) continue;
    // Linux listings carry no times: the entry's own status, relative to the open folder,
    // is the cheapest way to them. A link is judged by itself, never by its target.
    struct stat status {};
    if (fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    auto age = now() - modified;
    if (age < decltype(age)::zero()) continue;
    if (std::chrono::duration_cast<std::chrono::seconds>(age) <= kStaleAfter) continue;
    // Without AT_REMOVEDIR a folder is not removed: it stays, silently.
    unlinkat(dir_fd, entry->d_name, 0);
  }
}

void remove_stale_exports(const shell::AppHandle& app) {
  auto folder = part_folder(app);
  if (!folder) return;
  remove_stale_parts(*folder, [] { return std::chrono::system_clock::now(); });
}

}  // namespace quenlix
