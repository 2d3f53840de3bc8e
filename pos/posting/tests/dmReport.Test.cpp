/*
 * Tests TdmReport against a test database: finding, saving and copying report templates, choosing
 * their printer, deciding receipt copies and the drawer kick from a sale's payments, and selecting
 * counter sessions by local time. The fixture class writes POS_REPORT rows directly and reads
 * single columns back, so results are checked without going through the methods under test. The
 * session test runs its cases in two time zones, and the zone has to be set before any local time
 * is converted.
 */
#include "PostingTestSupport.h"

#include <AppConfig.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <ReportTypes.h>
#include <dmReport.h>

#include <cstdlib>
#include <ctime>

namespace {

// The data maps are taken from the program's own table by position, so the tests follow a changed
// value, but reordering ReportTypes changes which type each constant stands for.
const std::string Sales = ReportTypes[0].DataMap;
const std::string Barcode = ReportTypes[2].DataMap;

class dmReportTest : public TPostingDbTest {
protected:
  // A null printer or content is stored as SQL NULL, which the methods under test treat
  // differently from an empty string. ROWVER also starts as NULL, so a first save has to cope with
  // that.
  void AddRow(const std::string& guid, const std::string& name, const std::string& dataMap, const char* printer, const char* content) {
    auto query = NewQuery();
    query->SetSQL("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, GROUPLEVEL, TEMPLATE, ENGINE, ROWVER) "
                  "VALUES (:G, :N, :D, :P, 0, :T, 2, NULL)");
    query->ParamByName("G").SetString(guid);
    query->ParamByName("N").SetString(name);
    query->ParamByName("D").SetString(dataMap);
    printer ? query->ParamByName("P").SetString(printer) : query->ParamByName("P").Clear();
    content ? query->ParamByName("T").SetBlob(content) : query->ParamByName("T").Clear();
    query->ExecSQL();
  }
  // Tells a missing row, a NULL and an empty string apart by returning "<no row>", "<null>" or the
  // text. The column name is joined into the SQL because a parameter can only stand for a value.
  std::string Column(const std::string& column, const std::string& name) {
    auto query = NewQuery();
    query->SetSQL("SELECT " + column + " FROM POS_REPORT WHERE REPORTNAME = :N");
    query->ParamByName("N").SetString(name);
    query->Open();
    if (query->Eof()) return "<no row>";
    return query->Fields(0).IsNull() ? "<null>" : query->Fields(0).AsString();
  }
};

// Runs the computer's zone as the given one for the life of the object.
class TZone {
public:
  explicit TZone(const char* zone) {
    // The old value is copied into a string because setenv may make the pointer from getenv
    // invalid.
    if (const char* old = std::getenv("TZ")) FOld = old, FHad = true;
    setenv("TZ", zone, 1);
    // The C library keeps the zone it has read; tzset makes it take up the new TZ.
    tzset();
  }
  ~TZone() {
    // An unset TZ means the computer's own zone while an empty one does not, so FHad decides
    // between restoring the old text and removing the variable.
    FHad ? setenv("TZ", FOld.c_str(), 1) : unsetenv("TZ");
    tzset();
  }

private:
  std::string FOld;
  bool FHad = false;
};

}  // namespace

TEST_F(dmReportTest, TemplatesAndPrinters) {
  AddRow("{00000000-0000-0000-0000-000000000001}", "POS Receipt - 80mm", Sales, "Default Device", nullptr);
  AddRow("{00000000-0000-0000-0000-000000000002}", "Shop Receipt", Sales, "Receipt", "<Report/>");
  AddRow("{00000000-0000-0000-0000-000000000003}", "Labels", Barcode, nullptr, "<Report version=\"1\"/>");
  AddRow("{00000000-0000-0000-0000-000000000004}", "Foreign", "{OTHER}", "X", "x");

  // The variable starts with a wrong value, so the checks below show that GetTemplate overwrites
  // it even when it returns no content.
  std::string dataMap = "stale";
  EXPECT_FALSE(TdmReport::GetTemplate("POS Receipt - 80mm", dataMap));  // null content
  EXPECT_EQ(dataMap, Sales);
  // A name without a row also clears the data map, which tells it apart from a row whose content
  // is null.
  EXPECT_FALSE(TdmReport::GetTemplate("Missing", dataMap));
  EXPECT_EQ(dataMap, "");
  EXPECT_EQ(TdmReport::GetTemplate("Shop Receipt", dataMap).value_or("<none>"), "<Report/>");

  // "Default Device" in any case reads the INI value, which may be empty.
  EXPECT_EQ(TdmReport::GetPrinterForTemplate("POS Receipt - 80mm"), "");
  WriteConfig("HardwareSetting", "DefaultDevice", "Counter 1");
  Exec("UPDATE POS_REPORT SET PRINTER = 'DEFAULT device' WHERE REPORTNAME = 'POS Receipt - 80mm'");
  // The stored text differs in case from "Default Device" but must still lead to the configured
  // printer.
  EXPECT_EQ(TdmReport::GetPrinterForTemplate("POS Receipt - 80mm"), "Counter 1");
  EXPECT_EQ(TdmReport::GetPrinterForTemplate("Labels"), "");
  EXPECT_EQ(TdmReport::GetPrinterForTemplate("Missing"), "");

  TMemDataSet all;
  TdmReport::GetAllTemplates(all);
  std::vector<std::string> listed;
  for (all.First(); !all.Eof(); all.Next()) listed.push_back(all.FieldByName("REPORTNAME").AsString());
  // Labels comes first because its data map sorts before that of the receipts. The row with data
  // map {OTHER} is not listed here, though GetCustomTemplates below does return it.
  EXPECT_EQ(listed, (std::vector<std::string>{"Labels", "POS Receipt - 80mm", "Shop Receipt"}));  // by DATAMAP, name
  EXPECT_EQ(TdmReport::GetTemplateListByDataMap(Sales), (std::vector<std::string>{"POS Receipt - 80mm", "Shop Receipt"}));
  EXPECT_EQ(TdmReport::GetCustomTemplates(), (std::vector<std::string>{"Foreign", "Labels", "Shop Receipt"}));
  EXPECT_TRUE(TdmReport::TemplateExists("Shop Receipt"));
  // Template names are matched with their letter case, unlike the "Default Device" printer text.
  EXPECT_FALSE(TdmReport::TemplateExists("shop receipt"));
  EXPECT_TRUE(TdmReport::IsDefaultTemplate("POS Receipt - 80mm"));
  EXPECT_FALSE(TdmReport::IsDefaultTemplate("Shop Receipt"));
}

TEST_F(dmReportTest, SaveCloneRenameDelete) {
  AddRow("{00000000-0000-0000-0000-000000000001}", "POS Receipt - 80mm", Sales, "Receipt", nullptr);
  // Saving an existing name replaces content and type, keeps GUID and printer, raises ROWVER.
  TdmReport::SaveTemplate("POS Receipt - 80mm", Barcode, "Ignored", std::string("A\0B", 3));
  EXPECT_EQ(Column("GUID", "POS Receipt - 80mm"), "{00000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(Column("PRINTER", "POS Receipt - 80mm"), "Receipt");
  EXPECT_EQ(Column("DATAMAP", "POS Receipt - 80mm"), Barcode);
  // AddRow left ROWVER as NULL; the save counts that as 0 and raises it to 1.
  EXPECT_EQ(Column("ROWVER", "POS Receipt - 80mm"), "1");
  std::string dataMap;
  // The content has a zero byte in the middle. The length 3 is given because a string built from
  // the literal alone would end after the A, and the test would miss content cut off there.
  EXPECT_EQ(TdmReport::GetTemplate("POS Receipt - 80mm", dataMap).value_or(""), std::string("A\0B", 3));
  // A new name inserts.
  TdmReport::SaveTemplate("New", Sales, "Office", "<x/>");
  EXPECT_EQ(Column("ROWVER", "New"), "0");
  EXPECT_EQ(Column("ENGINE", "New"), "2");
  EXPECT_EQ(Column("GROUPLEVEL", "New"), "0");
  EXPECT_EQ(Column("PRINTER", "New"), "Office");
  const std::string guid = Column("GUID", "New");
  // A GUID in braces has 32 hex digits, 4 hyphens and 2 braces, which makes 38 characters.
  EXPECT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');

  // Cloning a row without content gives empty, not null, content.
  AddRow("{00000000-0000-0000-0000-000000000009}", "Plain", Sales, "Receipt", nullptr);
  TdmReport::CloneTemplate("Plain", "Plain (Copy)");
  EXPECT_EQ(Column("PRINTER", "Plain (Copy)"), "Receipt");
  EXPECT_EQ(TdmReport::GetTemplate("Plain (Copy)", dataMap).value_or("<none>"), "");
  // A missing source creates no row under the new name, and the call must not throw.
  TdmReport::CloneTemplate("Nothing", "Nothing (Copy)");
  EXPECT_FALSE(TdmReport::TemplateExists("Nothing (Copy)"));

  TdmReport::RenameTemplate("New", "Renamed");
  // Renaming counts as a change, so the version goes from 0 to 1; saving the printer below raises
  // it to 2.
  EXPECT_EQ(Column("ROWVER", "Renamed"), "1");
  TdmReport::SaveTemplatePrinter("Renamed", "Default Device");
  EXPECT_EQ(Column("PRINTER", "Renamed"), "Default Device");
  EXPECT_EQ(Column("ROWVER", "Renamed"), "2");
  TdmReport::DeleteTemplate("Renamed");
  EXPECT_FALSE(TdmReport::TemplateExists("Renamed"));
  TdmReport::DeleteTemplate("Renamed");  // no row: nothing
}

TEST_F(dmReportTest, ReceiptCopiesAndDrawerKick) {
  Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, PRINTPCS, KICKDRAWER) VALUES ('CASH', 2, TRUE)");
  Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, PRINTPCS, KICKDRAWER) VALUES ('CARD', 1, FALSE)");
  Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, PRINTPCS, KICKDRAWER) VALUES ('VOUCHER', 0, FALSE)");
  Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, PRINTPCS, KICKDRAWER) VALUES ('POINTS', NULL, NULL)");
  // Each entry is a key, a document number and the payment methods joined by commas. CS-4 has no
  // payment at all, and CS-5 uses a method whose settings are NULL.
  const char* sales[][3] = {{"1", "CS-1", "CASH,CARD"}, {"2", "CS-2", "CARD"}, {"3", "CS-3", "VOUCHER"}, {"4", "CS-4", ""}, {"5", "CS-5", "POINTS"}};
  for (const auto& sale : sales) {
    Exec(std::string("INSERT INTO SALES (AUTOKEY, DOCNO) VALUES (") + sale[0] + ", '" + sale[1] + "')");
    std::string methods = sale[2];
    // Splits the list at its commas. For "CASH,CARD" the first comma is at 4, giving CASH, and the
    // next pass starts at 5, finds no comma, takes CARD and sets at to npos, which ends the loop.
    // An empty list never enters it.
    for (size_t at = 0; !methods.empty() && at != std::string::npos;) {
      const size_t comma = methods.find(',', at);
      const std::string code = methods.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      Exec(std::string("INSERT INTO SALES_PAYMENT (SALESID, DOCNO, PMCODE) VALUES (") + sale[0] + ", '" + sale[1] + "', '" + code + "')");
      at = comma == std::string::npos ? comma : comma + 1;
    }
  }
  struct TCase {
    const char* DocNo;
    int Copies;
    bool Kick;
  };
  // CS-1 was paid by CASH with 2 copies and CARD with 1 and expects 2, not the sum of 3; one
  // method that kicks the drawer is enough. A stored 0 is kept as no receipt, while NULL, no
  // payment and an unknown document all fall back to one copy.
  const TCase cases[] = {{"CS-1", 2, true}, {"CS-2", 1, false}, {"CS-3", 0, false}, {"CS-4", 1, false}, {"CS-5", 1, false}, {"NONE", 1, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DocNo);
    EXPECT_EQ(TdmReport::GetReceiptCopies(c.DocNo), c.Copies);
    EXPECT_EQ(TdmReport::HasKickDrawerPayment(c.DocNo), c.Kick);
  }
}

TEST_F(dmReportTest, CounterSessionsByLocalRangeAgreeForCheckAndReport) {
  // The times are local and are converted with the zone in force at the call, so sessions may only
  // be added after TZone has been set up. A missing close time is stored as NULL.
  auto addSession = [&](std::int64_t id, const char* counterNo, TDateTime openAt, std::optional<TDateTime> closeAt) {
    auto query = NewQuery();
    query->SetSQL("INSERT INTO CTR_LOG (AUTOKEY, COUNTERNO, OPENAT, CLOSEAT) VALUES (:ID, :NO, :OPENAT, :CLOSEAT)");
    query->ParamByName("ID").SetInt64(id);
    query->ParamByName("NO").SetString(counterNo);
    query->ParamByName("OPENAT").SetDateTimeOffset(TDateTimeOffset::FromLocal(openAt));
    closeAt ? query->ParamByName("CLOSEAT").SetDateTimeOffset(TDateTimeOffset::FromLocal(*closeAt)) : query->ParamByName("CLOSEAT").Clear();
    query->ExecSQL();
  };
  for (const char* zone : {"Asia/Kuala_Lumpur", "Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    TZone scope(zone);
    // The next zone adds the same keys again, and the stored moments of the last zone would not
    // fit the new one.
    Exec("DELETE FROM CTR_LOG");
    // Summer-time days in Berlin: each bound must be converted with the rules of its own date.
    addSession(1, "C1", MakeDateTime(2026, 3, 28, 9), MakeDateTime(2026, 3, 28, 21));
    addSession(2, "C1", MakeDateTime(2026, 3, 29, 9), MakeDateTime(2026, 3, 29, 21));
    addSession(3, "C2", MakeDateTime(2026, 3, 29, 8), MakeDateTime(2026, 3, 30, 1));  // closed after the range
    addSession(4, "C3", MakeDateTime(2026, 3, 29, 10), std::nullopt);                  // still open
    addSession(5, "C1", MakeDateTime(2026, 3, 29, 23, 30), MakeDateTime(2026, 3, 29, 23, 59));
    // In Berlin the clocks go forward on this day, so midnight is one hour ahead of UTC and
    // 23:59:59 is two. The range is therefore 28 March 23:00 to 29 March 21:59:59 in UTC, an hour
    // short of a full day.
    const TDateTime from = MakeDateTime(2026, 3, 29, 0), to = MakeDateTime(2026, 3, 29, 23, 59, 59);
    // Listing the ids needs both the opening and the closing inside the range, so session 3,
    // closed the next day at 01:00, is left out here although the check below counts it.
    EXPECT_EQ(TdmReport::GetCtrLogIdsByDate(from, to), (std::vector<std::int64_t>{2, 5}));
    EXPECT_TRUE(TdmReport::HasBatchReportData(from, to));  // sessions 2, 3 and 5
    // Session 2 closes inside this range but opened at 9:00, before it, so the check goes by the
    // opening time and also asks that the session is closed.
    EXPECT_FALSE(TdmReport::HasBatchReportData(MakeDateTime(2026, 3, 29, 10), MakeDateTime(2026, 3, 29, 23)));  // only the open one
    // Both bounds belong to the range: session 1 opened at exactly 9:00 and is found when the two
    // are equal. One second later, in the next check, it is not.
    EXPECT_TRUE(TdmReport::HasBatchReportData(MakeDateTime(2026, 3, 28, 9), MakeDateTime(2026, 3, 28, 9)));
    EXPECT_FALSE(TdmReport::HasBatchReportData(MakeDateTime(2026, 3, 28, 9, 0, 1), MakeDateTime(2026, 3, 28, 23)));

    std::string counterNo;
    TDateTime openAt, closeAt;
    TdmReport::GetCounterDetail(3, counterNo, openAt, closeAt);
    EXPECT_EQ(counterNo, "C2");
    EXPECT_EQ(openAt, MakeDateTime(2026, 3, 29, 8));
    EXPECT_EQ(closeAt, MakeDateTime(2026, 3, 30, 1));
    TdmReport::GetCounterDetail(4, counterNo, openAt, closeAt);
    // The variable still held session 3's close time, so an open session must reset it and not
    // leave it alone.
    EXPECT_EQ(closeAt, TDateTime{});
    TdmReport::GetCounterDetail(99, counterNo, openAt, closeAt);
    EXPECT_EQ(counterNo, "");
    EXPECT_EQ(openAt, TDateTime{});
    EXPECT_TRUE(TdmReport::HasCounterReportData(3));
    // A counter report needs a closed session; an open one gives the same answer as an unknown
    // key.
    EXPECT_FALSE(TdmReport::HasCounterReportData(4));
    EXPECT_FALSE(TdmReport::HasCounterReportData(99));
  }
}
