#pragma once
// The program on the headless backend with a cache folder of the test's own, and export
// commands handed to the dispatch as the channel would once a grant admitted them (this
// build's grants admit none).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dispatch.hpp"
#include "program_test_support.hpp"

namespace quenlix::testing_support {

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenlix-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Test cases that use the application's cache folder get one under a folder of their own.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  // Runs `scenario` with window main on a workspace page.
  static void run(
      const std::function<void(shell::headless::HeadlessBackend&, const shell::AppHandle&)>& scenario) {
    Program program;
    program.run([&](shell::headless::HeadlessBackend& b) {
      b.load_page("main", workspace_page("/app/files"));
      scenario(b, program.handle());
    });
  }

  std::filesystem::path parts() const { return cache_.path() / "app.quenlix.client" / "exports"; }
  std::filesystem::path part(const std::string& id) const { return parts() / (id + ".part"); }

  TempFolder cache_;
};

// One call of `command` from the page that window `label` shows, answered and waited for.
inline shell::headless::Reply dispatch_call(shell::headless::HeadlessBackend& backend,
                                            const shell::AppHandle& app, const std::string& command,
                                            shell::Json payload, const std::string& label = "main") {
  return *dispatch_from(backend, app, label, std::nullopt, command, std::move(payload));
}

inline shell::Json byte_array(const std::string& bytes) {
  auto array = shell::Json::array();
  for (unsigned char byte : bytes) array.push_back(byte);
  return array;
}

inline std::string quoted(const std::string& sentence) { return shell::Json(sentence).dump(); }

}  // namespace quenlix::testing_support
