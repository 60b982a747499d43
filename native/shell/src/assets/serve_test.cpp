/*
 * Checks serve_asset against the shared fixture table. It covers which spellings of a path reach
 * which entry, the content type and body served, and when a policy is attached and with which
 * hashes. It also checks that every other path, and a damaged entry, gets an empty answer with no
 * policy.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "brotli_decode.hpp"
#include "shell/assets.hpp"
#include "shell_assets_fixture.hpp"

namespace shell {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPolicy = "default-src 'self'; script-src 'self'; object-src 'none'";

// Decodes the fixture entry directly, giving the bytes a served body must equal. The path must be
// listed in the fixture, since the result of find is dereferenced as it is.
std::string file_bytes(std::string_view path) {
  return *assets::brotli_decode(testing::fixture_files().find(path)->brotli);
}

std::string policy_with_global_hashes() {
  return policy_with_script_hashes(kPolicy, testing::fixture_files().script_hashes);
}

TEST(ServeAsset, RootAndIndexServeThePageWithThePolicyAndTheGlobalHashes) {
  // "%69" decodes to the "i" of index.html. "%2F" decodes to "/", which, like "/" itself, is
  // served as /index.html.
  for (const char* path : {"/", "/index.html", "/%69ndex.html", "%2F"}) {
    const AssetResponse response = serve_asset(testing::fixture_files(), path, kPolicy);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8") << path;
    EXPECT_EQ(response.body, file_bytes("/index.html")) << path;
    EXPECT_EQ(response.content_security_policy, policy_with_global_hashes()) << path;
  }
}

TEST(ServeAsset, PageWithInlineScriptsGetsItsOwnHashesAfterTheGlobalOnes) {
  const AssetTable& table = testing::fixture_files();
  // The expected list is built in the order serve_asset uses: the global hashes first, then this
  // page's own.
  std::vector<std::string> hashes = table.script_hashes;
  const auto& inline_hashes = table.inline_script_hashes.find("/pages/inline.html")->second;
  hashes.insert(hashes.end(), inline_hashes.begin(), inline_hashes.end());

  const AssetResponse response = serve_asset(table, "/pages/inline.html", kPolicy);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_security_policy, policy_with_script_hashes(kPolicy, hashes));
}

// A policy is passed, yet none comes back, because only HTML files get one.
TEST(ServeAsset, OtherFilesGetTheirTypeAndNoPolicy) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (const Case c : {Case{"/launcher.js", "text/javascript; charset=utf-8"},
                       Case{"/image.png", "image/png"}, Case{"/empty.txt", "text/plain; charset=utf-8"}}) {
    const AssetResponse response = serve_asset(testing::fixture_files(), c.path, kPolicy);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
    EXPECT_EQ(response.body, file_bytes(c.path)) << c.path;
    EXPECT_EQ(response.content_security_policy, std::nullopt) << c.path;
  }
}

TEST(ServeAsset, EmptyPolicySendsNone) {
  EXPECT_EQ(serve_asset(testing::fixture_files(), "/", "").content_security_policy, std::nullopt);
}

TEST(ServeAsset, NonAsciiPathsAreLookedUpDecoded) {
  AssetTable table;
  // The entry's name holds the raw UTF-8 bytes and borrows empty.txt's compressed content. Upper-
  // and lower-case hex escapes must both decode to those bytes.
  table.files = {{"/caf\xc3\xa9.txt", testing::fixture_files().find("/empty.txt")->brotli}};
  EXPECT_EQ(serve_asset(table, "/caf%C3%A9.txt", kPolicy).status, 200);
  EXPECT_EQ(serve_asset(table, "/caf%c3%a9.txt", kPolicy).status, 200);
}

TEST(ServeAsset, AnythingButAnExactEntryIsNotFound) {
  // Covers changed case and extension, extra or missing slashes, dot segments both plain and
  // percent-encoded, backslashes, query and fragment parts, NUL bytes, broken percent escapes,
  // byte sequences that are not valid UTF-8, names absent from the table, and surrounding spaces;
  // none may reach an entry.
  const std::string_view paths[] = {
      "",
      "index.html",
      "/INDEX.HTML",
      "/index.htm",
      "/index.html/",
      "//index.html",
      "/./index.html",
      "/pages/../index.html",
      "/pages/%2e%2e/index.html",
      "/pages/%2E%2E%2Findex.html",
      "/pages%2f..%2findex.html",
      "/../site/index.html",
      "/%2e%2e/site/index.html",
      "\\index.html",
      "/\\index.html",
      "/pages\\inline.html",
      "/pages%5cinline.html",
      "/index.html?x=1",
      "/index.html#top",
      "/index.html%3Fx",
      "/index.html%00",
      "/index.html\0"sv,
      "/%00",
      "/%",
      "/%zz",
      "/%ff",
      "/%c0%af",
      "/%ed%a0%80",
      "/%f4%90%80%80",
      "/%c3",
      "/.gitattributes",
      "/pages",
      "/pages/",
      "/missing.js",
      "/etc/passwd",
      "/%2fetc%2fpasswd",
      "file:///etc/passwd",
      " /index.html",
      "/index.html ",
  };
  for (const std::string_view path : paths) {
    const AssetResponse response = serve_asset(testing::fixture_files(), path, kPolicy);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, "") << path;
    EXPECT_EQ(response.content_security_policy, std::nullopt) << path;
  }
}

TEST(ServeAsset, DamagedEntryIsAServerErrorWithoutBody) {
  AssetTable table;
  // "not brotli" cannot be decoded, so a listed entry yields 500 rather than 404.
  table.files = {{"/index.html", "not brotli"}};
  const AssetResponse response = serve_asset(table, "/", kPolicy);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(response.content_security_policy, std::nullopt);
}

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Matching ignores case and only a known final extension counts. Anything else, including a
  // trailing dot with no extension after it, falls back to application/octet-stream.
  const Case cases[] = {
      {"/a.html", "text/html; charset=utf-8"},
      {"/a.js", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.json", "application/json"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.ico", "image/x-icon"},
      {"/a.woff2", "font/woff2"},
      {"/a.txt", "text/plain; charset=utf-8"},
      {"/A.PNG", "image/png"},
      {"/a.woff", "application/octet-stream"},
      {"/a.html.bak", "application/octet-stream"},
      {"/html", "application/octet-stream"},
      {"/a.js/readme", "application/octet-stream"},
      {"/a.", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace shell
