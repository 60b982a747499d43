#include "download_source.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(DownloadSource, OnlyARequestTiedToTheTopDocumentsOriginCounts) {
  // Only the origin of this URL counts, so its path plays no part in any case.
  const std::string top = "https://work.example/app/page";
  const std::optional<std::string> none;
  struct Case {
    const char* what;
    DownloadRequest request;
    bool admitted;
  };
  // Each request lists URI, Referer, Sec-Fetch-Site and Sec-Fetch-Dest. A blob: URL is judged by
  // the origin inside it whatever its referrer. "same-origin" metadata judges by the request URL,
  // and "none" with dest "document" judges by the top URL. Otherwise only the Referer decides, so
  // a cross-site frame load from the top document is admitted. Port 8443 differs from the top's
  // default 443, while an explicit :443 matches it.
  const std::vector<Case> cases = {
      {"anchor in the top document", {"https://work.example/f.csv", top, none, none}, true},
      {"anchor with the referrer cut to the origin",
       {"https://work.example/f.csv", "https://work.example/", none, none},
       true},
      {"anchor in a frame of another origin",
       {"https://ads.example/f.csv", "https://ads.example/frame", none, none},
       false},
      {"anchor without a referrer", {"https://work.example/f.csv", none, none, none}, false},
      {"data: without a referrer", {"data:text/plain,x", none, none, none}, false},
      {"blob of the top origin", {"blob:https://work.example/5f0c", none, none, none}, true},
      {"blob of another origin", {"blob:https://ads.example/5f0c", top, none, none}, false},
      {"blob of an opaque origin", {"blob:null/5f0c", top, none, none}, false},
      {"navigation of the top document",
       {"https://work.example/export", none, "same-origin", "document"},
       true},
      {"frame of the top origin navigating itself",
       {"https://work.example/export", none, "same-origin", "iframe"},
       true},
      {"frame of another origin navigating a frame there",
       {"https://work.example/export", "https://ads.example/", "cross-site", "iframe"},
       false},
      {"frame of another origin navigating itself",
       {"https://ads.example/x", none, "same-origin", "iframe"},
       false},
      {"top document navigating a frame elsewhere",
       {"https://cdn.example/x", "https://work.example/", "cross-site", "iframe"},
       true},
      {"the application's own load", {"https://work.example/export", none, "none", "document"}, true},
      {"a fetch-less frame load with no initiator",
       {"https://work.example/export", none, "none", "iframe"},
       false},
      {"another port", {"https://work.example:8443/f", "https://work.example:8443/", none, none}, false},
      {"the same default port spelled out",
       {"https://work.example:443/f", "https://work.example:443/", none, none},
       true},
  };
  for (const auto& c : cases) {
    // "app" is passed as the private scheme.
    EXPECT_EQ(started_by_top_document(c.request, top, "app"), c.admitted) << c.what;
  }
}

TEST(DownloadSource, ThePrivateSchemeIsAnOriginOfItsOwnAndAnOpaqueTopAdmitsNothing) {
  EXPECT_TRUE(
      started_by_top_document({"app://localhost/f", "app://localhost/index.html", std::nullopt, std::nullopt},
                              "app://localhost/index.html", "app"));
  EXPECT_FALSE(started_by_top_document({"app://other/f", "app://other/", std::nullopt, std::nullopt},
                                       "app://localhost/index.html", "app"));
  // Neither about:blank nor an empty top URL yields a top origin, so nothing is admitted, even
  // when initiator and top look alike.
  EXPECT_FALSE(
      started_by_top_document({"data:,x", "about:blank", std::nullopt, std::nullopt}, "about:blank", "app"));
  EXPECT_FALSE(started_by_top_document(
      {"https://work.example/f", "https://work.example/", std::nullopt, std::nullopt}, "", "app"));
}

}  // namespace
}  // namespace shell::gtk
