#include "HelperFunction.h"

#include "Currency.h"
#include "DBTable.h"
#include "DbConnection.h"
#include "DbQuery.h"
#include "MemDataSet.h"
#include "Resources.h"
#include "dmFirebird.h"

#include <gtest/gtest.h>

#include "CoreDbTestSupport.h"

namespace {

TEST(SetParamStringOrNull, BlankTextIsNullAndOtherTextStaysUntrimmed) {
  struct TCase { const char* In; bool Null; };
  const TCase cases[] = {{"   ", true}, {"", true}, {"\t\r\n", true}, {" A ", false}, {"0", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    TDbParam p("P");
    SetParamStringOrNull(c.In, p);
    EXPECT_TRUE(p.Assigned());
    EXPECT_EQ(p.IsNull(), c.Null);
    if (!c.Null) EXPECT_EQ(std::get<std::string>(p.Value()), c.In);
  }
}

TEST(SetParamFromField, MissingOrNullFieldsGiveNullOtherwiseTheTypedValue) {
  const TDbValue null;
  const TDbValue amount = TDbDecimal{1250, 2};
  TDbParam p("P");
  SetParamFromField(p, static_cast<const TDbField*>(nullptr));
  EXPECT_TRUE(p.Assigned() && p.IsNull());
  const TDbField nullField("F", &null);
  p.SetInt64(1);
  SetParamFromField(p, &nullField);
  EXPECT_TRUE(p.IsNull());
  const TDbField amountField("F", &amount);
  SetParamFromField(p, &amountField);
  EXPECT_EQ(p.Value(), amount);
}

TEST(RichTextToPlainText, ANullFieldIsEmptyAndABlobIsReadAsRichText) {
  const TDbValue null;
  const TDbValue blob = TDbBlob{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Oak\\par table\\par}"};
  const TDbValue text = std::string("{\\rtf1 caf\\'e9}");  // a text BLOB arrives as text
  EXPECT_EQ(RichTextToPlainText(TDbField("DESCRIPTION3", &null)), "");
  EXPECT_EQ(RichTextToPlainText(TDbField("DESCRIPTION3", &blob)), "Oak\ntable");
  EXPECT_EQ(RichTextToPlainText(TDbField("DESCRIPTION3", &text)), "caf\u00e9");
}

TEST(SetParamFromField, TakesDatasetFieldsWithTheirTypes) {
  TMemDataSet cart;
  cart.AddFieldDef("NAME", TFieldType::String, 20);
  cart.AddFieldDef("QTY", TFieldType::Currency);
  cart.AddFieldDef("AT", TFieldType::DateTime);
  cart.AddFieldDef("FLAG", TFieldType::Boolean);
  cart.AddFieldDef("DATA", TFieldType::Blob);
  cart.AddFieldDef("EMPTY", TFieldType::LargeInt);
  cart.CreateDataSet();
  cart.Append();
  cart.FieldByName("NAME").SetAsString("Tea");
  cart.FieldByName("QTY").SetAsCurrency(Currency::Parse("1.5"));
  cart.FieldByName("AT").SetAsDateTime(MakeDateTime(2024, 3, 1, 9, 30));
  cart.FieldByName("FLAG").SetAsBoolean(true);
  cart.FieldByName("DATA").SetAsBytes({0, 255});
  cart.Post();

  struct TCase { const char* Field; TDbValue Want; };
  const TCase cases[] = {
      {"NAME", std::string("Tea")},
      {"QTY", TDbDecimal{15000, 4}},
      {"AT", MakeDateTime(2024, 3, 1, 9, 30)},
      {"FLAG", true},
      {"DATA", TDbBlob{std::string("\0\xff", 2)}},
      {"EMPTY", std::monostate{}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    TDbParam p("P");
    SetParamFromField(p, cart.FindField(c.Field));
    EXPECT_EQ(p.Value(), c.Want);
  }
  TDbParam p("P");
  SetParamFromField(p, cart.FindField("MISSING"));
  EXPECT_TRUE(p.Assigned() && p.IsNull());
}

TEST(LoadResourceText, JoinsLinesWithCrLfAndEndsWithALineBreak) {
  const std::string text = LoadResourceText("INIT_INDEX", "vendra_script");
  EXPECT_TRUE(text.starts_with("CREATE INDEX IDX_SALES_CTRLOGID ON SALES (CTRLOGID);\r\nCREATE UNIQUE INDEX"));
  EXPECT_TRUE(text.ends_with("(SALESID);\r\n"));
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  EXPECT_THROW(LoadResourceText("NO_SUCH_SCRIPT", "vendra_script"), EResNotFound);
}

TEST(TimestampToDateTime, ReadsFourteenDigitsAndRejectsAnythingElse) {
  EXPECT_EQ(TimestampToDateTime("20240301120000"), MakeDateTime(2024, 3, 1, 12, 0, 0));
  EXPECT_EQ(TimestampToDateTime("19991231235959"), MakeDateTime(1999, 12, 31, 23, 59, 59));
  for (const char* bad : {"", "2024030112", "2024O301120000", "20241301120000", "20240230120000", "20240301240000",
                          "2024-3-1120000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TimestampToDateTime(bad), EConvertError);
  }
}

TEST(GetLatestVersionFromDB, FindsTheNewestStampedTableSetOfAnyFile) {
  TTempFolder folder;
  ConnectDatabase(folder.File("open.fdb"), ctEmbedded);
  EXPECT_EQ(GetLatestVersionFromDB(folder.File("missing.fdb")), "");
  EXPECT_EQ(GetLatestVersionFromDB(folder.File("open.fdb")), "") << "only unsuffixed tables";

  const std::string other = folder.File("other.fdb");
  TDbConnectionParams params = GetConnection().Params();
  params.Database = other;
  TDbConnection::CreateDatabase(params);
  {
    TDbConnection db(params);
    db.Connect();
    for (const char* table : {"ST_ITEM_20240101000000", "TAX_20240101000000", "ST_ITEM_20240301120000",
                              "TAX_20240301120000", "ST_ITEM_2024123112000", "ST_ITEM_209912311200000",
                              "ST_ITEMX20991231120000", "SALES"})
      db.ExecSQL(std::string("CREATE TABLE ") + table + " (ID INTEGER)");
    db.ExecSQL("CREATE VIEW V_20991231120000 AS SELECT ID FROM SALES");
  }
  EXPECT_EQ(GetLatestVersionFromDB(other), "20240301120000");
  DisconnectDatabase();
}

TEST(GetLatestVersionFromDB, SeesSetsWhoseTablesAreStoredUnderShortNames) {
  TTempFolder folder;
  const std::string path = folder.File("sets.fdb");
  ConnectDatabase(path, ctEmbedded);
  for (const char* stamp : {"_20260301000000", "_20260101000000"})
    for (const TDBTable::TTableInfo& table : TDBTable::Tables())
      if (table.Versioned)
        GetConnection().ExecSQL("CREATE TABLE " + TDBTable::StoredName(table.BaseName + std::string(stamp)) +
                                " (ID INTEGER)");
  // Only the long-named tables carry the newest stamp.
  for (const TDBTable::TShortName& name : TDBTable::ShortNames)
    GetConnection().ExecSQL("CREATE TABLE " + TDBTable::StoredName(std::string(name.BaseName) + "_20260401000000") +
                            " (ID INTEGER)");
  EXPECT_EQ(GetLatestVersionFromDB(path), "20260401000000");
  DisconnectDatabase();
}

}  // namespace
