/*
 * Covers how a grid's column layout is kept in an INI file and applied to a grid whose columns may
 * have changed since. Layouts are saved and loaded per view, parsed from text that may be damaged,
 * and merged with the grid's current columns.
 */
#include "GridLayout.h"

#include <IniFile.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TGridLayout Sample() {
  return TGridLayout{{{"CODE", 80, true}, {"NAME", 200, true}, {"PRICE", 90, false}}, "NAME", true};
}

TEST(GridLayout, FileKeepsEachViewAndOtherSections) {
  TTempFolder folder;
  const std::filesystem::path file = folder.Path() / "grid_layout.ini";
  TIniFile other;
  other.WriteString("CheckoutCatalogue", "ItemCartWidth", "420");
  other.Save(file);

  // A view that was never stored gives an empty optional, not an empty layout.
  EXPECT_FALSE(LoadGridLayout(file, "gvItemCart"));
  SaveGridLayout(file, "gvItemCart", Sample());
  SaveGridLayout(file, "gvSalesItem", TGridLayout{{{"DOCNO", 120, true}}, "", false});
  EXPECT_EQ(LoadGridLayout(file, "gvItemCart"), Sample());
  EXPECT_EQ(LoadGridLayout(file, "GVITEMCART"), Sample());  // view names ignore case, as INI sections do

  // Storing again replaces the view's columns rather than adding to them.
  SaveGridLayout(file, "gvItemCart", TGridLayout{{{"NAME", 150, true}}, "", false});
  EXPECT_EQ(LoadGridLayout(file, "gvItemCart"), (TGridLayout{{{"NAME", 150, true}}, "", false}));
  EXPECT_EQ(LoadGridLayout(file, "gvSalesItem")->Columns.size(), 1u);
  EXPECT_EQ(TIniFile::Load(file).ReadString("CheckoutCatalogue", "ItemCartWidth", ""), "420");
}

TEST(GridLayout, DamagedEntriesAreSkipped) {
  // Columns are ordered by the number stored with them, so A at 0 comes before B at 1. C has a
  // word as its number, D lacks a value and the last has no name; these are dropped.
  const TIniFile ini = TIniFile::Parse(
      "[gv]\nColumn.B=1,50,1\nColumn.A=0,60,0\nColumn.C=two,50,1\nColumn.D=2,50\nColumn.=3,1,1\nSortColumn=B\n");
  const std::optional<TGridLayout> layout = ReadGridLayout(ini, "gv");
  ASSERT_TRUE(layout);
  EXPECT_EQ(*layout, (TGridLayout{{{"A", 60, false}, {"B", 50, true}}, "B", false}));
  // A sort column without a single column entry does not count as a layout.
  EXPECT_FALSE(ReadGridLayout(TIniFile::Parse("[gv]\nSortColumn=B\n"), "gv"));
}

TEST(GridLayout, NameTheFormatCannotHoldLeavesTheFileAsItWas) {
  TIniFile ini = TIniFile::Parse("[gv]\nColumn.A=0,60,1\n");
  // An equals sign ends the key in an INI line, so such a name could not be read back.
  EXPECT_THROW(WriteGridLayout(ini, "gv", TGridLayout{{{"X=Y", 10, true}}, "", false}), EIniError);
  EXPECT_EQ(ReadGridLayout(ini, "gv")->Columns.size(), 1u);
}

TEST(GridLayout, MergeKeepsNewColumnsAndDropsUnknownOnes) {
  const TGridLayout current{{{"A", 10, true}, {"B", 20, true}, {"C", 30, true}, {"NEW", 40, true}}, "", false};
  struct TCase {
    const char* Name;
    TGridLayout Stored;
    TGridLayout Want;
  };
  const TCase cases[] = {
      {"reordered, resized, hidden, sorted",
       {{{"C", 35, true}, {"A", 15, false}, {"B", 0, true}}, "c", true},
       {{{"C", 35, true}, {"A", 15, false}, {"B", 20, true}, {"NEW", 40, true}}, "C", true}},
      {"a column the grid no longer has, sorted by it",
       {{{"GONE", 50, true}, {"B", 25, true}}, "GONE", false},
       {{{"A", 10, true}, {"B", 25, true}, {"C", 30, true}, {"NEW", 40, true}}, "", false}},
      {"a new column keeps its place", {{{"B", 20, true}, {"A", 10, true}, {"NEW", 40, true}}, "", false},
       {{{"B", 20, true}, {"A", 10, true}, {"C", 30, true}, {"NEW", 40, true}}, "", false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A stored width of 0 is ignored, so B keeps 20, and "c" finds C whatever the case. A column
    // absent from the stored layout goes back to its current position: C returns to index 2,
    // before NEW.
    EXPECT_EQ(MergeGridLayout(current, c.Stored), c.Want);
  }
}

}  // namespace
