/*
 * Checks suggested_download_name against a table of ordinary and hostile names. It also checks
 * that an overlong name is shortened on a character boundary with its extension kept.
 */
#include "download_name.hpp"

#include <glib.h>
#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(SuggestedDownloadName, KeepsOnlyAVisibleNameOfTheLastSegment) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf"},
      {"Bericht März.ods", "Bericht März.ods"},
      {"../../.bashrc", "bashrc"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"/etc/passwd", "passwd"},
      {"folder/", "download"},
      {"...", "download"},
      {". . .profile", "profile"},
      {"", "download"},
      {"  spaced name.txt \t", "spaced name.txt"},
      {"line\nbreak\r\x01\x7f.txt", "linebreak.txt"},
      {"a\xc2\x85"
       "b.txt",
       "ab.txt"},  // C1 control (NEL)
      {"invoice\xe2\x80\xae"
       "fdp.exe",
       "invoicefdp.exe"},  // right-to-left override
      {"zero\xe2\x80\x8bwidth\xe2\x81\xa6.txt", "zerowidth.txt"},
      {"bad\xff\xfe.txt", "bad\xef\xbf\xbd\xef\xbf\xbd.txt"},  // invalid UTF-8 made valid
  };
  for (const auto& c : cases) EXPECT_EQ(suggested_download_name(c.suggested), c.expected) << c.suggested;
}

TEST(SuggestedDownloadName, ShortensALongNameOnACharacterBoundaryAndKeepsItsExtension) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "\xc3\xa4";  // 300 bytes of "ä"
  std::string name = suggested_download_name(stem + ".tar.gz");
  EXPECT_LE(name.size(), kMaxSuggestedNameBytes);
  // The stem "ä…ä.tar" is 304 bytes, and rfind finds ".gz" (3 bytes), leaving 197 for the stem.
  // Byte 197 is a continuation byte, so the cut backs up to 196 (98 "ä"), and the result is 199
  // bytes.
  EXPECT_TRUE(name.ends_with("\xc3\xa4.gz")) << name;
  EXPECT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr));

  std::string long_extension = "file." + std::string(300, 'x');
  name = suggested_download_name(long_extension);
  // An extension of 301 bytes is over the 20-byte limit, so none is kept and the ASCII name is
  // simply cut at 200 bytes.
  EXPECT_EQ(name, long_extension.substr(0, kMaxSuggestedNameBytes));
}

}  // namespace
}  // namespace shell::gtk
