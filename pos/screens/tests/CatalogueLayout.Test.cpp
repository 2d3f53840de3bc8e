/*
 * Checks the functions that lay out the catalogue: how a tile caption breaks, how tile size and
 * column count follow from the widths, and which items a category takes and in what order, with
 * plain values passed straight in.
 */
#include <CatalogueLayout.h>

#include <gtest/gtest.h>

namespace {

TEST(CatalogueLayout, TileCaptionBreaksTheName) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Want;
  };
  // In the second case the first 20 characters are "FRESH ORANGE JUICE 1"; the blank right after
  // them does not count, so the break falls before the 1. An empty second line keeps its \r, so
  // the price stays on the third line.
  const TCase cases[] = {
      {"short", "Apple", "Apple\r\rMYR 2.50"},
      {"break at the last blank", "FRESH ORANGE JUICE 1 LITRE CARTON", "FRESH ORANGE JUICE\r1 LITRE CARTON\rMYR 2.50"},
      {"no blank", "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST\rUVWXY\rMYR 2.50"},
      {"long second line", "AAAA BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "AAAA\rBBBBBBBBBBBBBBBBB...\rMYR 2.50"},
      {"exactly twenty", "ABCDEFGHIJ KLMNOPQRS", "ABCDEFGHIJ KLMNOPQRS\r\rMYR 2.50"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TileCaption(c.Text, "2.50", 20, "MYR"), c.Want);
  }
}

TEST(CatalogueLayout, SizesFollowTheScreen) {
  EXPECT_EQ(CatalogueTileSize(1279).Width, 150);
  EXPECT_EQ(CatalogueTileSize(1366).Width, 160);
  EXPECT_EQ(CatalogueTileSize(1500).Height, 150);
  EXPECT_EQ(CatalogueTileSize(1920).Width, 180);
  EXPECT_EQ(DefaultCatalogueWidth(1366, 160), 542);
  EXPECT_EQ(DefaultCatalogueWidth(1024, 150), 190);
  EXPECT_EQ(DefaultCatalogueWidth(1920, 180), 4 * 180 + 48 + 28 + 4);
  EXPECT_EQ(CatalogueColumns(542, 160), 3);
  EXPECT_EQ(CatalogueColumns(100, 160), 1);
}

TEST(CatalogueLayout, CategoriesAndOrder) {
  TItem item;
  item.Category = {"fruit", "Fresh"};
  EXPECT_TRUE(ItemInCategory(item, "FRUIT"));
  EXPECT_FALSE(ItemInCategory(item, "DRINK"));
  std::unordered_map<std::string, TItem> items;
  for (const char* name : {"b", "B", "a"}) items[name].Name = name;
  const std::vector<TItem> sorted = SortedCatalogueItems(items);
  // The expected order B, a, b is that of the character codes, so capitals come before small
  // letters.
  EXPECT_EQ(sorted[0].Name, "B");
  EXPECT_EQ(sorted[2].Name, "b");
}

}  // namespace
