// The generator's output, read back through the fixture folder it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "brotli_decode.hpp"
#include "shell_assets_fixture.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Computed once with `openssl dgst -sha256 -binary FILE | base64` over the LF texts.
constexpr const char* kLauncherHash = "'sha256-8E6Bg/x7gVdqE7u6Uj6pSEyXjF+CUwJ8OTq11I5UJJw='";
constexpr const char* kMobileFilesHash = "'sha256-bYspCti+OWZ4FMNguQYjy9m54DJ8EKGDctnodjd/KTM='";
constexpr const char* kUtilHash = "'sha256-iaWSbxmaQO02ScaQOwhnEk6eN7rrITatN7vcjzrqPwM='";
constexpr const char* kFirstInlineHash = "'sha256-on4NmDchKxL8BCVs5/BELTszwxaApzvAgmXbLhbEHtA='";
constexpr const char* kSecondInlineHash = "'sha256-VRcK3v7WYQJL3yHheBe4dsvLYjAYwFTyoPi2odncRio='";

// Reads every regular file under the fixture folder whose own name does not start with a dot. Each
// is keyed as "/" plus its forward-slash path relative to the folder, for example
// "/pages/inline.html", to compare with the table's paths.
std::map<std::string, std::string> visible_fixture_files() {
  const fs::path root = ASSETS_FIXTURE_DIR;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files["/" + entry.path().lexically_relative(root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(EmbeddedTable, HoldsEveryVisibleFileSortedAndDecompressesToItsBytes) {
  const AssetTable& table = testing::fixture_files();
  const std::map<std::string, std::string> expected = visible_fixture_files();
  // Guards the fixture itself, so the round trip below covers an empty file and a binary one.
  ASSERT_TRUE(expected.contains("/empty.txt") && expected.contains("/image.png"));

  // Equal counts, together with every expected path being found below, mean the table holds no
  // extra entries.
  ASSERT_EQ(table.files.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(table.files.begin(), table.files.end(),
                             [](const AssetFile& a, const AssetFile& b) { return a.path < b.path; }));
  for (const auto& [path, bytes] : expected) {
    const AssetFile* file = table.find(path);
    ASSERT_NE(file, nullptr) << path;
    // Each entry must decode as one complete stream to exactly the file's bytes.
    EXPECT_EQ(assets::brotli_decode(file->brotli), bytes) << path;
  }
  // Dot files on disk must stay out of the table.
  EXPECT_EQ(table.find("/.gitattributes"), nullptr);
}

TEST(EmbeddedTable, ScriptHashesPutLauncherAndMobileFilesFirstAndIgnoreLineEnds) {
  // The expected list holds the launcher hash twice, once for launcher.js and once for its LF
  // copy, which shows that line ends do not change a script's hash.
  const AssetTable& table = testing::fixture_files();
  // launcher.js has CR LF line ends, a-lf-copy.js the same text with LF.
  EXPECT_EQ(table.script_hashes,
            (std::vector<std::string>{kLauncherHash, kMobileFilesHash, kLauncherHash, kUtilHash}));
  // 53 characters: the 8 of "'sha256-", 44 base64 characters for a 32-byte digest, and the closing
  // quote.
  for (const std::string& hash : table.script_hashes) EXPECT_EQ(hash.size(), 53u);
}

TEST(EmbeddedTable, InlineHashesCoverEachPageAndOnlyItsInlineScripts) {
  const AssetTable& table = testing::fixture_files();
  using Pages = std::map<std::string, std::vector<std::string>, std::less<>>;
  // A page with no inline scripts still has an entry, with an empty list.
  EXPECT_EQ(table.inline_script_hashes,
            (Pages{{"/index.html", {}}, {"/pages/inline.html", {kFirstInlineHash, kSecondInlineHash}}}));
}

TEST(BrotliDecode, RefusesDamagedStreams) {
  const std::string& stream = testing::fixture_files().find("/launcher.js")->brotli;
  // Cutting the last byte leaves a truncated stream, and one extra NUL byte is trailing data. Both
  // must fail, as must bytes that are not Brotli and an empty input.
  EXPECT_EQ(assets::brotli_decode(stream.substr(0, stream.size() - 1)), std::nullopt);
  EXPECT_EQ(assets::brotli_decode(stream + '\0'), std::nullopt);
  EXPECT_EQ(assets::brotli_decode("not brotli at all"), std::nullopt);
  EXPECT_EQ(assets::brotli_decode(""), std::nullopt);
}

}  // namespace
}  // namespace shell
