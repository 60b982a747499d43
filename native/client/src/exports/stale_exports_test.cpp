/*
 * Tests the start-up clean-up on real folders, giving files chosen modification times and a fixed
 * clock. The first test checks which names count as part files and the age boundary, down to
 * truncated seconds. The second runs the whole program, first with no exports folder and then with
 * one old part and one recent part.
 */
#include "exports/stale_exports.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "exports/export_test_support.hpp"

namespace quenlix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Sets both the access and modification times to `when`, on a link itself rather than its target.
void set_modified(const std::filesystem::path& path, Clock::time_point when) {
  auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  timespec times[2];
  for (auto& time : times) {
    // For example, 1765800000.25 s becomes tv_sec 1765800000 and tv_nsec 250000000.
    time.tv_sec = static_cast<time_t>(since_epoch.count() / 1'000'000'000);
    time.tv_nsec = static_cast<long>(since_epoch.count() % 1'000'000'000);
  }
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(StaleExports, DeletesOnlyPartFilesMoreThanADayOld) {
  testing_support::TempFolder folder;
  // A fixed clock makes every age exact, to the nanosecond.
  const auto now = Clock::time_point(std::chrono::seconds(1765800000)) + 250ms;
  struct Case {
    std::string name;
    Clock::duration age;
    bool deleted;
  } cases[] = {
      {"1765713599123456789.part", 86401s, true},
      {"1765713599123456790.part", 86400s + 900ms, false},
      {"1765713599123456791.part", 86400s, false},
      {"7.part", 400h, true},
      {"12a.part", 400h, false},
      {"abc.part", 400h, false},
      {"123.PART", 400h, false},
      {"123.part.bak", 400h, false},
      {"123.tmp.part", 400h, false},
      {"-12.part", 400h, false},
      {"\xd9\xa3.part", 400h, false},  // a non-ASCII digit
      {".part", 400h, false},
      {"123.part", -1h, false},  // modified in the future
  };
  // Each file's time is now minus its age. The case 86400 s + 900 ms is truncated to 86400 whole
  // seconds, which is not more than a day, so it stays.
  for (const auto& c : cases) {
    testing_support::write_file(folder.path() / c.name, "x");
    set_modified(folder.path() / c.name, now - c.age);
  }
  // A folder named like a part file is not removed as a file, and stops nothing.
  std::filesystem::create_directory(folder.path() / "42.part");
  set_modified(folder.path() / "42.part", now - 400h);

  int clock_reads = 0;
  remove_stale_parts(folder.path(), [&] {
    ++clock_reads;
    return now;
  });
  for (const auto& c : cases)
    EXPECT_EQ(!std::filesystem::exists(folder.path() / c.name), c.deleted) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "42.part"));
  // Six entries pass the name check: the three long digit names, "7.part", "123.part" and the
  // folder "42.part".
  EXPECT_EQ(clock_reads, 6);  // once for each entry named like a part file
}

class StaleExportsAtStart : public testing_support::ExportsTest {};

TEST_F(StaleExportsAtStart, DeletesStalePartsAtStartAndCreatesNoFolder) {
  {
    // With no exports folder, start-up must not create one.
    testing_support::Program program;
    program.run([](shell::headless::HeadlessBackend& b) { EXPECT_TRUE(b.window("main")); });
  }
  EXPECT_FALSE(std::filesystem::exists(parts()));

  std::filesystem::create_directories(parts());
  testing_support::write_file(part("100"), "left by an earlier run");
  // 25 hours is past the one-day limit, while the part written just now is not.
  set_modified(part("100"), Clock::now() - 25h);
  testing_support::write_file(part("200"), "recent");
  testing_support::Program program;
  program.run([&](shell::headless::HeadlessBackend&) {
    EXPECT_FALSE(std::filesystem::exists(part("100")));
    EXPECT_TRUE(std::filesystem::exists(part("200")));
  });
}

}  // namespace
}  // namespace quenlix
