/*
 * Tests the functions beneath the scale export: stored options, the field map and its JSON form,
 * the item code rule and the writing of files. The automatic path, ExportWeightScaleItems, takes
 * its settings and map from the registry. The preview path fills a table in memory from a query,
 * allows custom values to be edited there and exports from that table. Both take their columns
 * from the active rows of a map, in its order. Tests that touch the registry or a file use the
 * fixture with its test items and temporary folder; the others call plain functions.
 */
#include "WeightScaleExport.h"

#include "WeightScaleTestSupport.h"

#include <DbQuery.h>
#include <MemDataSet.h>
#include <PosRegistry.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

namespace {

const char* const DefaultHeader = "Hotkey,LF Code,PLU Name,Unit Price,Unit Weight,Department,Message 1,Message 2\r\n";

class WeightScaleExportTest : public ::testing::Test {
protected:
  // Sends the files to the temporary folder. The other settings keep their seed values, so a test
  // that sets no prefix works with "0".
  void SetUp() override {
    AddScaleItems();
    TCheckoutFixture::SetRegistry("weight.exportFolder", Out.Path().string());
  }
  std::filesystem::path OutFile(const char* name) const { return Out.Path() / name; }

  TCheckoutFixture Db;
  TTempFolder Out{"kassora-scaleout"};
};

}  // namespace

// The seed rows ("weight.enable" False, prefix "0", export settings null) export the units whose
// barcode starts with 0 to WeightScale_Export.csv in the Documents folder.
TEST_F(WeightScaleExportTest, SeedSettingsExportToTheDocumentsFolder) {
  // Undoes the redirection of the fixture, so the default folder comes into play.
  RemoveRegistry("weight.exportFolder");
  std::string path;
  ASSERT_TRUE(ExportWeightScaleItems(path));
  const std::filesystem::path expected = std::filesystem::path(DefaultWeightScaleExportFolder()) / "WeightScale_Export.csv";
  EXPECT_EQ(path, expected.string());
  EXPECT_EQ(expected.parent_path().filename(), "Documents");
  // Prefix 0 is taken off both codes, 0C3 to C3 and 0555 to 555, and appears itself in the
  // Department column.
  EXPECT_EQ(ReadFileBytes(expected), std::string(DefaultHeader) +
                                         "1,C3,Cili,1.50,PCS,0,,\r\n"
                                         "2,555,Ayam & Co,12.35,KG,0,fresh,r2\r\n");
  // This file lies outside the temporary folder, so the test has to delete it.
  std::filesystem::remove(expected);
}

// With prefix 20 the enable setting decides, and it must spell "true" in full, in either case
// shown; "T" and "1" count as off. A value of False does not stop the export everywhere: the seed
// prefix "0" and a removed prefix row still write a file in the neighbouring tests. The spaces
// around 20 are trimmed before it is compared and written.
TEST_F(WeightScaleExportTest, SkipRule) {
  struct TCase { const char* Enable; bool Written; };
  const TCase cases[] = {{"False", false}, {"T", false}, {"1", false}, {"TRUE", true}, {"True", true}};
  TCheckoutFixture::SetRegistry("weight.prefix", " 20 ");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Enable);
    // Clears the file of the case before, so its presence says something about this case only.
    std::filesystem::remove(OutFile("WeightScale_Export.csv"));
    TCheckoutFixture::SetRegistry("weight.enable", c.Enable);
    // A skipped export has to empty the path, so a caller cannot take an old value for a new file.
    std::string path = "stale";
    EXPECT_EQ(ExportWeightScaleItems(path), c.Written);
    EXPECT_EQ(std::filesystem::exists(OutFile("WeightScale_Export.csv")), c.Written);
    EXPECT_EQ(path, c.Written ? OutFile("WeightScale_Export.csv").string() : "");
  }
  EXPECT_EQ(ReadFileBytes(OutFile("WeightScale_Export.csv")), std::string(DefaultHeader) +
                                                                  "1,12345,Ayam & Co,12.35,KG,20,fresh,r2\r\n"
                                                                  "2,999,Beef,30.00,KG,20,,\r\n");
}

// Without a prefix row every unit is exported, the item code being the first five characters of
// the barcode (or of the item code for a unit without one), in a fixed order.
TEST_F(WeightScaleExportTest, NoPrefixExportsEveryUnit) {
  RemoveRegistry("weight.prefix");
  std::string path;
  ASSERT_TRUE(ExportWeightScaleItems(path));
  // Without a prefix nothing is taken off: 2012345678 becomes 20123 here, against 12345 with
  // prefix 20. The Department column stays empty.
  EXPECT_EQ(ReadFileBytes(path), std::string(DefaultHeader) +
                                     "1,0C3,Cili,1.50,PCS,,,\r\n"
                                     "2,0555,Ayam & Co,12.35,KG,,fresh,r2\r\n"
                                     "3,20123,Ayam & Co,12.35,KG,,fresh,r2\r\n"
                                     "4,B200,Beef,0.03,G,,,\r\n"
                                     "5,20999,Beef,30.00,KG,,,\r\n");
}

TEST_F(WeightScaleExportTest, NothingToExportLeavesTheOldFile) {
  // Export is switched on, so it is the empty result for prefix 99 and not the skip rule that
  // prevents the write. The target must not be opened or cut to zero before there is an item to
  // write.
  TCheckoutFixture::SetRegistry("weight.enable", "True");
  TCheckoutFixture::SetRegistry("weight.prefix", "99");
  std::ofstream(OutFile("WeightScale_Export.csv"), std::ios::binary) << "old";
  std::string path;
  EXPECT_FALSE(ExportWeightScaleItems(path));
  EXPECT_EQ(ReadFileBytes(OutFile("WeightScale_Export.csv")), "old");
}

// A format that is no number or lies outside 1 to 4 becomes 4. The extension always follows the
// format, so a stored one is replaced or, for "items", added.
TEST_F(WeightScaleExportTest, StoredOptions) {
  struct TCase {
    const char* Name;
    const char* Format;
    const char* FileName;
    const char* Separator;
    int WantFormat;
    const char* WantFile;
    const char* WantSeparator;
  };
  // Only the part after the last slash or backslash counts: "a\b\x.txt" gives x.txt, and format 2
  // turns it into x.xlsx. Where nothing usable is left, as with "a/b/" or "a/..", the default name
  // is taken.
  const TCase cases[] = {
      {"format 0", "0", "", ";", 4, "WeightScale_Export.csv", ";"},
      {"format 7", "7", "", "", 4, "WeightScale_Export.csv", ","},
      {"format x", "x", "", "\t", 4, "WeightScale_Export.csv", "\t"},
      {"format 3", "3", "items", " ", 3, "items.txt", " "},
      {"slash folders", "2", "a/b/x.txt", "||", 2, "x.xlsx", "||"},
      {"backslash folders", "2", "a\\b\\x.txt", ",", 2, "x.xlsx", ","},
      {"trimmed name", "1", "  scale.csv  ", ",", 1, "scale.xls", ","},
      {"dot dot", "4", "a/..", ",", 4, "WeightScale_Export.csv", ","},
      {"trailing slash", "4", "a/b/", ",", 4, "WeightScale_Export.csv", ","},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCheckoutFixture::SetRegistry("weight.exportFormat", c.Format);
    TCheckoutFixture::SetRegistry("weight.exportFileName", c.FileName);
    TCheckoutFixture::SetRegistry("weight.exportSeparator", c.Separator);
    const TWeightScaleExportOptions options = LoadWeightScaleExportOptions();
    EXPECT_EQ(options.Format, c.WantFormat);
    EXPECT_EQ(options.FileName, c.WantFile);
    EXPECT_EQ(options.Separator, c.WantSeparator);
    EXPECT_EQ(options.FolderPath, Out.Path().string());
  }
  // A folder of spaces counts as not set.
  TCheckoutFixture::SetRegistry("weight.exportFolder", "   ");
  EXPECT_EQ(LoadWeightScaleExportOptions().FolderPath, DefaultWeightScaleExportFolder());
}

// The stored folders a and b are not created below the export folder; the file lands directly in
// it.
TEST_F(WeightScaleExportTest, StoredFileNameWithFoldersExportsIntoTheStoredFolder) {
  TCheckoutFixture::SetRegistry("weight.exportFormat", "2");
  TCheckoutFixture::SetRegistry("weight.exportFileName", "a\\b\\x.txt");
  std::string path;
  ASSERT_TRUE(ExportWeightScaleItems(path));
  EXPECT_EQ(path, OutFile("x.xlsx").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(OutFile("x.xlsx")));
}

// The comma is applied on reading and not on saving: the empty separator is stored as it is, and
// only the loaded options show ",".
TEST_F(WeightScaleExportTest, SavedOptionsReadBack) {
  SaveWeightScaleExportOptions("/somewhere/else/picked.txt", "", 3);
  EXPECT_EQ(GetRegistryValue("weight.exportFileName"), "picked.txt");
  EXPECT_EQ(GetRegistryValue("weight.exportSeparator"), "");
  EXPECT_EQ(GetRegistryValue("weight.exportFormat"), "3");
  const TWeightScaleExportOptions options = LoadWeightScaleExportOptions();
  EXPECT_EQ(options.FolderPath, Out.Path().string());  // the folder is not the picked one
  EXPECT_EQ(options.FileName, "picked.txt");
  EXPECT_EQ(options.Separator, ",");
}

TEST(WeightScaleFieldMap, DefaultRows) {
  // Each text is key, mapping, active flag and custom value. Stored maps hold these keys and not
  // the captions, so renaming one would no longer match maps already saved.
  EXPECT_EQ(RowTexts(DefaultExportFieldRows()),
            (std::vector<std::string>{"HOTKEY|HOTKEY|1|0", "LFCODE|ITEMCODE|1|0", "PLUNAME|ITEMNAME|1|0",
                                      "UNITPRICE|UNITPRICE|1|0", "UNITWEIGHT|UOM|1|0", "DEPARTMENT|DEPARTMENT|1|0",
                                      "MESSAGE1|REMARK1|1|0", "MESSAGE2|REMARK2|1|0"}));
}

// One unusable element rejects the whole map: the row HOTKEY followed by the number 5 gives the
// defaults, not one row. An object in place of the array and a map without an active row are
// refused as well.
TEST(WeightScaleFieldMap, UnusableStoredMapsFallBackToTheDefault) {
  const std::vector<std::string> defaults = RowTexts(DefaultExportFieldRows());
  const char* cases[] = {
      "",
      "not json",
      "[]",
      "{\"key\":\"HOTKEY\",\"active\":true,\"map\":\"HOTKEY\"}",
      "[{\"key\":\"HOTKEY\",\"active\":false,\"map\":\"HOTKEY\"},{\"key\":\"TARE\",\"active\":false,\"map\":\"\"}]",
      "[{\"key\":\"HOTKEY\",\"active\":true,\"map\":\"HOTKEY\"},5]",
      "[[\"HOTKEY\"]]",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(RowTexts(ExportFieldRowsFromJson(json)), defaults);
  }
}

// Here the elements are objects, so the rows stay and only single members fall back: a key or
// mapping that is not text becomes empty, and an active flag that is absent or not a boolean
// becomes true. Unknown members are ignored.
TEST(WeightScaleFieldMap, MembersOfTheWrongTypeReadAsTheirDefaults) {
  EXPECT_EQ(RowTexts(ExportFieldRowsFromJson("[{\"key\":\"PLUNAME\",\"map\":5},{\"key\":\"TARE\",\"active\":false,"
                                             "\"map\":\"UOM\"},{\"key\":7,\"active\":\"no\",\"extra\":1}]")),
            (std::vector<std::string>{"PLUNAME||1|0", "TARE|UOM|0|0", "||1|0"}));
}

// TOLERANCE is a listed key and gets its caption, MY FIELD is not and stands for itself. The
// inactive TARE yields no header, which keeps the headers in step with the columns.
TEST(WeightScaleFieldMap, HeadersUseCaptionsElseKeys) {
  const std::vector<TExportFieldRow> rows = {TExportFieldRow::Create("TOLERANCE", "", true, "5"),
                                             TExportFieldRow::Create("TARE", "", false, "0"),
                                             TExportFieldRow::Create("MY FIELD", "UOM", true, "0")};
  EXPECT_EQ(ExportFieldHeaders(rows), (std::vector<std::string>{"Tolerance (%)", "MY FIELD"}));
}

TEST_F(WeightScaleExportTest, FieldMapIsStoredAsCompactOrderedJson) {
  std::vector<TExportFieldRow> rows = DefaultExportFieldRows();
  rows.resize(2);
  rows[1].Active = false;
  rows.push_back(TExportFieldRow::Create("TARE", "", true, "15"));
  SaveExportFieldRows(rows);
  // The map is read with GetRegistryData, whereas the other export settings are read with
  // GetRegistryValue. The members keep the order key, active, map, and the inactive row is stored
  // too.
  EXPECT_EQ(GetRegistryData("weight.exportField"),
            "[{\"key\":\"HOTKEY\",\"active\":true,\"map\":\"HOTKEY\"},{\"key\":\"LFCODE\",\"active\":false,"
            "\"map\":\"ITEMCODE\"},{\"key\":\"TARE\",\"active\":true,\"map\":\"\"}]");
  EXPECT_EQ(RowTexts(LoadExportFieldRows()),
            (std::vector<std::string>{"HOTKEY|HOTKEY|1|0", "LFCODE|ITEMCODE|0|0", "TARE||1|0"}));

  // The custom value is not stored: the automatic export writes "0" in that column.
  std::string path;
  ASSERT_TRUE(ExportWeightScaleItems(path));
  // LFCODE is inactive, so a line holds just the item's number and the custom value: "1,0" and
  // "2,0", not 15.
  EXPECT_EQ(ReadFileBytes(path), "Hotkey,Tare\r\n1,0\r\n2,0\r\n");
}

// The prefix is removed only at the start and only in matching case, and before the cut:
// 2012345678 gives 12345, while X20123 keeps its 20 and becomes X2012. A barcode equal to its
// prefix leaves an empty code.
TEST(WeightScaleItemCode, PrefixRemovedAndCutToFive) {
  struct TCase { const char* Barcode; const char* Prefix; const char* Want; };
  const TCase cases[] = {
      {"2012345678", "20", "12345"}, {"20123", "20", "123"}, {"1234567", "20", "12345"},
      {"X20123", "20", "X2012"},     {"20", "20", ""},       {"abcdefg", "", "abcde"},
      {"ab123", "AB", "ab123"},      {"0C3", "0", "C3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WeightScaleItemCode(c.Barcode, c.Prefix), c.Want) << c.Barcode;
}

// The preview shows the whole barcode; the file from it holds the scale's item code and the
// custom values as edited.
TEST_F(WeightScaleExportTest, PreviewKeepsFullBarcodesAndEditedCustomValues) {
  TCheckoutFixture::SetRegistry("weight.prefix", "20");
  const std::vector<TExportFieldRow> rows = {TExportFieldRow::Create("LFCODE", "ITEMCODE", true, "0"),
                                             TExportFieldRow::Create("TARE", "", true, "7"),
                                             TExportFieldRow::Create("LABEL", "REMARK1", false, "0")};
  std::unique_ptr<TDbQuery> query = OpenWeightScaleItemQuery();
  // OpenWeightScaleItemQuery returns a query that still has to be opened; the last test uses it
  // without this call.
  query->Open();
  TMemDataSet preview;
  // Preview fields are named by the position among the active rows. LABEL is inactive, so there
  // are two, EXPORT_0 and EXPORT_1.
  FillExportPreview(*query, preview, rows);
  ASSERT_EQ(preview.FieldCount(), 2);
  EXPECT_EQ(preview.Fields(1).FieldName(), "EXPORT_1");
  ASSERT_EQ(preview.RecordCount(), 2);
  EXPECT_EQ(preview.Row(0).AsString("EXPORT_0"), "2012345678");
  EXPECT_EQ(preview.Row(1).AsString("EXPORT_0"), "20999");

  preview.SetRecNo(2);
  preview.Edit();
  preview.FieldByName("EXPORT_1").SetAsString("12");
  preview.Post();
  // Moves away from the last record before the export, which walks through the table and has to
  // return to this position afterwards.
  preview.SetRecNo(1);
  // The result is the number of items written, without the header line. Format 3 is the text file.
  EXPECT_EQ(ExportItemsFromPreview(&preview, OutFile("p.txt"), 3, ";", rows), 2);
  EXPECT_EQ(ReadFileBytes(OutFile("p.txt")), "LF Code;Tare\r\n12345;7\r\n999;12\r\n");
  EXPECT_EQ(preview.RecNo(), 1);

  // Too few preview fields for the map, or no active column: nothing is written.
  std::vector<TExportFieldRow> wider = rows;
  // With LABEL switched on the map asks for three columns, but the preview was filled for two. Map
  // and preview must agree, so a changed map needs a new preview.
  wider[2].Active = true;
  EXPECT_EQ(ExportItemsFromPreview(&preview, OutFile("q.txt"), 3, ";", wider), 0);
  EXPECT_EQ(ExportItemsFromPreview(&preview, OutFile("q.txt"), 3, ";", {rows[2]}), 0);
  EXPECT_EQ(ExportItemsFromPreview(nullptr, OutFile("q.txt"), 3, ";", rows), 0);
  EXPECT_FALSE(std::filesystem::exists(OutFile("q.txt")));
}

// A closed query is a normal case, not an error: the preview is open and has its eight fields, so
// a grid can show the headers, but it has no records. Exporting straight from such a query returns
// 0 and creates no file.
TEST_F(WeightScaleExportTest, UnopenedQueryGivesAnEmptyPreviewWithItsFields) {
  std::unique_ptr<TDbQuery> query = OpenWeightScaleItemQuery();
  TMemDataSet preview;
  FillExportPreview(*query, preview, DefaultExportFieldRows());
  EXPECT_TRUE(preview.Active());
  EXPECT_EQ(preview.FieldCount(), 8);
  EXPECT_TRUE(preview.IsEmpty());
  EXPECT_EQ(ExportItemsFromQuery(*query, OutFile("r.csv"), 4, ",", DefaultExportFieldRows()), 0);
  EXPECT_FALSE(std::filesystem::exists(OutFile("r.csv")));
}
