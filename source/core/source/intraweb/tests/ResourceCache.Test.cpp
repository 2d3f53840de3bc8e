/*
 * Tests the resource cache and the folder loader that can feed it. The fixture replaces the
 * cache's loader with one that reads from the Files map and counts requests in Loads, so a test
 * can tell a cached answer from a fresh load. The cache and the compression hook are shared by the
 * whole process, so SetUp and TearDown both reset them. The last test uses real files in a
 * temporary folder instead.
 */
#include "Common.IW.h"
#include "ResourceCache.IW.h"

#include <TestSupport.h>
#include <WebCompression.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

class TResourceCacheTest : public testing::Test {
protected:
  void SetUp() override {
    Cache.Clear();
    IWCompressStreamProc = GzipCompress;
    Cache.SetPreCompressionLevel(9);
    Cache.SetOnLoadResource([this](const std::string& name) -> std::optional<std::string> {
      // Counted before the lookup, so requests for missing names count too.
      ++Loads[name];
      const auto it = Files.find(name);
      if (it == Files.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    Cache.Clear();
    // The loader captured this fixture and must not outlive it.
    Cache.SetOnLoadResource(nullptr);
    IWCompressStreamProc = nullptr;
  }

  TResourceCache& Cache = TResourceCache::Instance();
  std::map<std::string, std::string> Files;
  // Keyed by the exact spelling the cache passed on, without folding letter case.
  std::map<std::string, int> Loads;
};

// Builds 2000 nearly identical rules, for example ".c13 { margin: 0px; }", so that gzip shrinks
// them far below the quarter size the test demands.
std::string StyleSheet() {
  std::string css;
  for (int i = 0; i < 2000; ++i) css += ".c" + std::to_string(i) + " { margin: " + std::to_string(i % 13) + "px; }\n";
  return css;
}

}  // namespace

TEST_F(TResourceCacheTest, StyleSheetIsKeptCompressedAndGunzipsToItsSource) {
  Files["Site.CSS"] = StyleSheet();
  std::string bytes;
  bool compressed = false;
  ASSERT_TRUE(Cache.TryGetStream("Site.CSS", bytes, compressed));
  EXPECT_TRUE(compressed);
  EXPECT_LT(bytes.size(), Files["Site.CSS"].size() / 4);

  TTempFolder folder;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before gzip
  // reads them.
  std::ofstream(folder.File("site.css.gz"), std::ios::binary) << bytes;
  EXPECT_EQ(ShellOutput("gzip -dc " + ShellQuote(folder.File("site.css.gz"))), Files["Site.CSS"]);

  // Cached under the name in any letter case: no second load.
  std::string again;
  ASSERT_TRUE(Cache.TryGetStream("site.css", again, compressed));
  EXPECT_EQ(again, bytes);
  // The loader may see either spelling, so the two counts are added; an absent key counts as 0.
  EXPECT_EQ(Loads["Site.CSS"] + Loads["site.css"], 1);
}

TEST_F(TResourceCacheTest, ImagesAreCachedAsLoaded) {
  // The explicit length of 10 keeps the two trailing zero bytes, which would otherwise end the
  // string early.
  Files["logo.png"] = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
  std::string bytes;
  // Starts as true so that the check below proves the call wrote false.
  bool compressed = true;
  ASSERT_TRUE(Cache.TryGetStream("logo.png", bytes, compressed));
  EXPECT_FALSE(compressed);
  EXPECT_EQ(bytes, Files["logo.png"]);
  Files["logo.png"] = "changed";
  ASSERT_TRUE(Cache.TryGetStream("logo.png", bytes, compressed));
  // Still the 10 bytes of the first load, not the 7 of "changed".
  EXPECT_EQ(bytes.size(), 10u);
}

TEST_F(TResourceCacheTest, AMissingResourceIsAskedForAgainNextTime) {
  std::string bytes;
  bool compressed = false;
  EXPECT_FALSE(Cache.TryGetStream("none.js", bytes, compressed));
  EXPECT_FALSE(Cache.TryGetStream("none.js", bytes, compressed));
  EXPECT_EQ(Loads["none.js"], 2);
}

TEST_F(TResourceCacheTest, ScriptsNeedTheCompressionRoutineImagesDoNot) {
  IWCompressStreamProc = nullptr;
  Files["app.js"] = "alert(1)";
  Files["logo.png"] = "png";
  std::string bytes;
  bool compressed = false;
  try {
    Cache.TryGetStream("app.js", bytes, compressed);
    FAIL();
  } catch (const EIWAssertion& e) {
    EXPECT_STREQ(e.what(), "ResourceCache.IW: IWCompressStreamProc is not assigned");
  }
  EXPECT_TRUE(Cache.TryGetStream("logo.png", bytes, compressed));
  // The same script now succeeds, so the earlier exception left no failed entry in the cache.
  IWCompressStreamProc = GzipCompress;
  EXPECT_TRUE(Cache.TryGetStream("app.js", bytes, compressed));
  EXPECT_TRUE(compressed);
}

TEST_F(TResourceCacheTest, NamesThatCouldLeaveTheWebRootNeverReachTheLoader) {
  // Covers an empty name, an absolute path, climbing at the start and in the middle, a bare "..",
  // and a backslash.
  for (const char* name : {"", "/etc/passwd", "../secret.txt", "css/../../x.css", "..", "a\\b.js"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    bool compressed = false;
    EXPECT_FALSE(Cache.TryGetStream(name, bytes, compressed));
  }
  EXPECT_TRUE(Loads.empty());
  // Two dots inside a file name are fine; a path segment that is exactly ".." is refused.
  EXPECT_TRUE(IsPlainResourceName("css/app..min.css"));
}

TEST(FolderResourceLoader, ReadsFilesInsideTheFolderOnly) {
  TTempFolder temp;
  const auto root = temp.Path() / "wwwroot";
  std::filesystem::create_directories(root / "css");
  std::ofstream(root / "css" / "app.css") << "body{}";
  std::ofstream(temp.Path() / "secret.txt") << "secret";
  // The link lies inside the root but its target does not, so a check on the name alone would let
  // it through.
  std::filesystem::create_symlink(temp.Path() / "secret.txt", root / "link.txt");

  const TLoadResourceEvent load = FolderResourceLoader(root);
  EXPECT_EQ(load("css/app.css"), std::optional<std::string>("body{}"));
  // A folder exists under this name, yet it yields no content.
  EXPECT_EQ(load("css"), std::nullopt);
  EXPECT_EQ(load("missing.css"), std::nullopt);
  EXPECT_EQ(load("../secret.txt"), std::nullopt);
  EXPECT_EQ(load("link.txt"), std::nullopt);
}
