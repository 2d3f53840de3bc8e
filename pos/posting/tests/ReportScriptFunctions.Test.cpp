/*
 * Runs report scripts through a real TReport and checks what their functions do to its datasets:
 * making them, filling them from local SQL or the database, linking, formatting and sorting. Most
 * tests wrap a few script statements in a minimal template, load it, run its Setup procedure and
 * then read the resulting datasets back as text rows. Local SQL results and time zone conversions
 * are compared with the sqlite3 and python3 command-line tools, so both must be installed. Further
 * cases pin down which statements are refused and that a refusal leaves data and links untouched.
 */
#include "PostingTestSupport.h"
#include "ReportTestDb.h"

#include <LocalSql.h>
#include <MemDataSet.h>
#include <Report.h>
#include <ReportScriptFunctions.h>
#include <Script.h>
#include <TestSupport.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The setup text goes unescaped into a CDATA section and between begin and end, so it must be
// complete statements with their semicolons. The dataSets text is raw XML placed inside the
// DataSets element.
std::string TemplateWithSetup(const std::string& setup, const std::string& dataSets = "") {
  return R"(<Report version="1"><DataSets>)" + dataSets + R"(</DataSets><Script><![CDATA[procedure Setup; begin )" + setup +
         R"( end;]]></Script><Page name="Page1" width="80" height="100"/></Report>)";
}

// Fields must be defined before CreateDataSet, and rows come after it with values in field order.
// The cursor ends on the first row, which is what makes a master table start at its first key.
std::unique_ptr<TMemDataSet> Table(std::vector<TFieldDef> fields, const std::vector<std::vector<TFieldValue>>& rows) {
  auto data = std::make_unique<TMemDataSet>();
  for (const TFieldDef& f : fields) data->AddFieldDef(f.Name, f.DataType, f.Size);
  data->CreateDataSet();
  for (const auto& row : rows) data->AppendRecord(row);
  data->First();
  return data;
}

// The result points at the data without owning it: OwnedData stays unset, so the caller must keep
// the table alive as long as the report uses it.
TReportDataSet Registered(const std::string& name, TMemDataSet* data) {
  TReportDataSet dataSet;
  dataSet.Name = dataSet.UserName = name;
  dataSet.DataSet = data;
  return dataSet;
}

// Joins fields with a bar, the separator sqlite3 prints by default, so both outputs compare
// directly. It walks the dataset's own cursor, so a linked detail yields just the rows of the
// current master record, and the cursor is left at the end.
std::vector<std::string> Rows(TMemDataSet& data) {
  std::vector<std::string> rows;
  for (data.First(); !data.Eof(); data.Next()) {
    std::string row;
    for (int i = 0; i < data.FieldCount(); ++i) row += (i ? "|" : "") + data.Fields(i).AsString();
    rows.push_back(row);
  }
  return rows;
}

// Master KEY 1..2, detail rows of both keys; the detail shows only key 1 through its link.
class ScriptFunctionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterReportScriptFunctions(Report);
    // With Master on its first row this narrows Detail from three rows to the single row of key 1,
    // which the tests use to tell linked reading from full reading.
    Detail->SetMasterLink(Master.get(), "KEY", "KEY");
  }
  // The two in-memory sets are added after loading, next to the datasets the template itself
  // declares. Nothing runs yet: a test can still change objects before it calls
  // RunScriptProcedure.
  void Load(const std::string& setup, const std::string& dataSets = "") {
    Report.LoadFromString(TemplateWithSetup(setup, dataSets), "Script Test");
    ExposeTemplateDataSets(Report);
    Report.DataSets().push_back(&MasterSet);
    Report.DataSets().push_back(&DetailSet);
  }
  // Gives null both when no object has the name and when the object is not a dataset.
  TReportDataSet* Own(const std::string& name) { return dynamic_cast<TReportDataSet*>(Report.FindObject(name)); }

  TReport Report;
  // Declared ahead of the two report datasets below, because their initialisers take the raw
  // pointers of these tables.
  std::unique_ptr<TMemDataSet> Master = Table({{"KEY", TFieldType::Integer}, {"NAME", TFieldType::String}}, {{1, "one"}, {2, "two"}});
  std::unique_ptr<TMemDataSet> Detail = Table({{"KEY", TFieldType::Integer}, {"VAL", TFieldType::String}},
                                              {{1, "a"}, {2, "b"}, {2, "c"}});
  TReportDataSet MasterSet = Registered("Master", Master.get());
  TReportDataSet DetailSet = Registered("Detail", Detail.get());
};

// The check looks at the text and runs nothing. It must skip literals and comments when it hunts
// for a second statement, yet accept a terminator followed by blanks. A WITH query is refused
// although it only reads, because the text has to begin with SELECT.
TEST(ScriptSelectCheck, OneSelectOnly) {
  struct TCase {
    const char* Name;
    const char* Sql;
    bool Accepted;
  };
  const TCase cases[] = {
      {"plain", "SELECT 1 FROM RDB$DATABASE", true},
      {"leading blanks, lower case", " \r\n\tselect CODE from T", true},
      {"trailing terminator", "SELECT 1 FROM RDB$DATABASE;  ", true},
      {"semicolon in a literal", "SELECT ';' FROM RDB$DATABASE", true},
      {"semicolon in a comment", "SELECT 1 /* a; b */ FROM RDB$DATABASE -- c; d\n", true},
      {"common-table expression", "WITH x AS (SELECT 1 FROM RDB$DATABASE) SELECT * FROM x", false},
      {"two statements", "SELECT 1 FROM RDB$DATABASE; DELETE FROM T", false},
      {"not a select", "DELETE FROM T", false},
      {"selectish word", "SELECTED", true},  // the engine refuses it; nothing runs but a SELECT prefix
      {"empty", "   ", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsSingleSelect(c.Sql), c.Accepted);
  }
}

TEST_F(ScriptFunctionsTest, AddDataSetReusesTheTemplateDatasetAndFreesItsData) {
  Load("AddDataSet('Lines', ['CODE']); AddDataSet('Fresh', []);", R"(<DataSet name="Lines" tag="0"/>)");
  TReportDataSet* lines = Own("Lines");
  ASSERT_NE(lines, nullptr);
  // The template dataset is given old data and switched off first, so that the script has
  // something to reset. The weak pointer does not keep the table alive: it expires once AddDataSet
  // drops the last owner.
  lines->OwnedData = Table({{"X", TFieldType::String}}, {{"old"}});
  lines->DataSet = lines->OwnedData.get();
  std::weak_ptr<TMemDataSet> old = lines->OwnedData;
  lines->Enabled = false;

  Report.RunScriptProcedure("Setup");
  // The same object must come back, since other parts of a report may hold its pointer. Its tag
  // moves from 0 to 99, the mark AddDataSet also puts on a new dataset.
  EXPECT_EQ(Own("Lines"), lines);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(lines->DataSet, nullptr);
  EXPECT_EQ(lines->Tag, 99);
  EXPECT_TRUE(lines->Enabled);
  EXPECT_EQ(lines->DisplayName(), "Lines");
  TReportDataSet* fresh = Own("Fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Tag, 99);
  // Lines was reused and Fresh was added, which makes two; a duplicate Lines would make three.
  EXPECT_EQ(Report.TemplateDataSets().size(), 2u);
}

TEST_F(ScriptFunctionsTest, LocalDataSeesEveryDetailRowAndLeavesTheLinkInPlace) {
  // Proves that the link is filtering before the script runs; without it the three-row results
  // below would show nothing.
  ASSERT_EQ(Detail->RecordCount(), 1);
  Load("AddDataSet('Out', ['VAL', 'Missing']).GetLocalData('SELECT d.VAL, m.NAME FROM Detail d JOIN Master m ON m.KEY = d.KEY ORDER BY d.VAL');"
       "AddDataSet('NoFields', []).GetLocalData('SELECT COUNT(*) AS N FROM Detail');"
       "Total.GetLocalData('SELECT SUM(KEY) AS Total FROM Detail');",
       R"(<DataSet name="Total" tag="99"/>)");
  Report.RunScriptProcedure("Setup");
  TReportDataSet* out = Own("Out");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->DataSet, nullptr);
  EXPECT_EQ(Rows(*out->DataSet), (std::vector<std::string>{"a|one", "b|two", "c|two"}));
  // Aliases are kept for requested fields that the result has. Missing is dropped because the
  // query returns no such column, and NAME is left out because it was not requested, though its
  // data is in the rows.
  EXPECT_EQ(out->FieldAliases, (std::vector<std::string>{"VAL=VAL"}));
  EXPECT_TRUE(Own("NoFields")->FieldAliases.empty());
  EXPECT_EQ(Rows(*Own("NoFields")->DataSet), (std::vector<std::string>{"3"}));
  // A dataset not made by AddDataSet takes its own name as the field list.
  EXPECT_EQ(Own("Total")->FieldAliases, (std::vector<std::string>{"Total=Total"}));
  // The query needed the detail rows of both keys, but the link and its one-row view must be back
  // afterwards.
  EXPECT_EQ(Detail->MasterSource(), Master.get());
  EXPECT_EQ(Detail->RecordCount(), 1);

  // The failing query checks the same thing on the error path: the link has to survive the
  // exception too.
  Load("AddDataSet('Bad', []).GetLocalData('SELECT * FROM NoSuchTable');");
  EXPECT_THROW(Report.RunScriptProcedure("Setup"), EReportError);
  EXPECT_EQ(Detail->MasterSource(), Master.get());
  EXPECT_EQ(Detail->RecordCount(), 1);
}

TEST_F(ScriptFunctionsTest, LinkDisplayFormatAndSortWorkOnTheDatasetsData) {
  // The chained calls rely on each function returning its dataset. The master is found despite the
  // lower-case name, and the unknown field in the format list is passed over. Orphan has neither
  // data nor a known master, and its calls must still go through without an error.
  Load("AddDataSet('Det', ['K']).GetLocalData('SELECT KEY AS K, VAL FROM Detail ORDER BY VAL DESC')"
       ".LinkTo('master', 'KEY', 'K').SetDisplayFormat(['K', 'NotAField'], '0.00').SortBy('VAL');"
       "AddDataSet('Orphan', []).LinkTo('Nobody', 'A', 'B').SortBy('A');");
  Report.RunScriptProcedure("Setup");
  TMemDataSet* det = Own("Det")->DataSet;
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(det->MasterSource(), Master.get());
  EXPECT_EQ(det->FieldByName("K").DisplayFormat, "0.00");
  EXPECT_EQ(det->IndexFieldNames(), "VAL");
  // Moving the master to key 2 refilters the detail. The query delivered c, b, a, so b before c
  // shows that SortBy took effect. The key reads 2 and not 2.00 because the display format does
  // not touch AsString.
  Master->Last();
  EXPECT_EQ(Rows(*det), (std::vector<std::string>{"2|b", "2|c"}));
}

TEST_F(ScriptFunctionsTest, LocalRowsEqualTheSqliteCommandLine) {
  // The rows cover the awkward cases: a null quantity that SUM skips, a null group and an
  // apostrophe. Group x, for example, gives x|2|3|C3|A1+C3, and the null group comes first with an
  // empty leading field.
  auto items = Table({{"CODE", TFieldType::String}, {"QTY", TFieldType::Integer}, {"GRP", TFieldType::String}},
                     {{"A1", 3, "x"}, {"B2", 5, "y"}, {"C3", TFieldValue(), "x"}, {"D'4", 1, TFieldValue()}});
  const std::string query = "SELECT GRP, COUNT(*), SUM(QTY), MAX(CODE), GROUP_CONCAT(CODE, '+') FROM Items GROUP BY GRP ORDER BY GRP";
  auto result = RunLocalSql({{"Items", items.get()}}, query);

  TTempFolder temp("kassora-sqlite");
  const std::string script = temp.File("items.sql");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before sqlite3 reads it. The apostrophe is doubled here because this copy of the data travels
  // as SQL text.
  std::ofstream(script) << "CREATE TABLE Items (CODE TEXT, QTY INTEGER, GRP TEXT);\n"
                           "INSERT INTO Items VALUES ('A1', 3, 'x'), ('B2', 5, 'y'), ('C3', NULL, 'x'), ('D''4', 1, NULL);\n"
                        << query << ";\n";
  QProcess cli;
  cli.setStandardInputFile(QString::fromStdString(script));
  cli.start("sqlite3", {":memory:"});
  ASSERT_TRUE(cli.waitForFinished(30000));
  std::vector<std::string> want;
  for (const QString& line : QString(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) want.push_back(line.toStdString());
  EXPECT_EQ(Rows(*result), want);
}

TEST_F(ScriptFunctionsTest, LocalSqlWritesNoFile) {
  TTempFolder temp("kassora-sqlite");
  auto items = Table({{"CODE", TFieldType::String}}, {{"A1"}});
  const std::string attached = temp.File("attached.db");
  const std::string vacuumed = temp.File("vacuumed.db");
  // One statement hides VACUUM behind a harmless SELECT, so looking at the first word alone would
  // not do. The explicit std::string wrappers give the braced list a single element type.
  for (const std::string& sql : {"ATTACH DATABASE '" + attached + "' AS other", "VACUUM INTO '" + vacuumed + "'",
                                 "SELECT 1; VACUUM INTO '" + vacuumed + "'", std::string("PRAGMA writable_schema = ON"),
                                 std::string("CREATE TABLE x (a)"), std::string("DELETE FROM Items")}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(RunLocalSql({{"Items", items.get()}}, sql), ELocalSqlError);
  }
  // An exception alone would not prove much, as a file could have been created before it was
  // thrown.
  EXPECT_FALSE(std::filesystem::exists(attached));
  EXPECT_FALSE(std::filesystem::exists(vacuumed));
  // The refused DELETE has left the source table as it was, and local SQL still works after the
  // failures.
  EXPECT_EQ(Rows(*RunLocalSql({{"Items", items.get()}}, "SELECT CODE FROM Items")), (std::vector<std::string>{"A1"}));
}

TEST(GMTToLocalTest, EachInstantTakesItsZoneRules) {
  struct TCase {
    const char* Zone;
    const char* Utc;
  };
  // Kuala Lumpur keeps one offset all year, Berlin changes. The last two cases sit on either side
  // of the spring change: 00:59 UTC is 01:59 local, and one minute later 01:00 UTC is 03:00.
  const TCase cases[] = {{"Asia/Kuala_Lumpur", "2026-01-15 12:00:00"}, {"Asia/Kuala_Lumpur", "2026-07-15 12:00:00"},
                         {"Europe/Berlin", "2026-01-15 12:00:00"},     {"Europe/Berlin", "2026-07-15 12:00:00"},
                         {"Europe/Berlin", "2026-03-29 00:59:00"},     {"Europe/Berlin", "2026-03-29 01:00:00"}};
  // Python's zoneinfo gives the expected local times, one line per case.
  QString program = "from zoneinfo import ZoneInfo\nfrom datetime import datetime, timezone\n";
  for (const TCase& c : cases)
    program += QString("print(datetime.fromisoformat('%1').replace(tzinfo=timezone.utc).astimezone(ZoneInfo('%2'))"
                       ".strftime('%Y-%m-%d %H:%M:%S'))\n").arg(c.Utc, c.Zone);
  QProcess python;
  python.start("python3", {"-c", program});
  ASSERT_TRUE(python.waitForFinished(30000));
  const QStringList expected = QString(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Guards the indexing below: a Python error or a missing zone would leave fewer lines than
  // cases.
  ASSERT_EQ(expected.size(), qsizetype(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(std::string(c.Zone) + " " + c.Utc);
    const std::string want = expected[qsizetype(i)].toStdString();
    // The call happens in December: a summer date still takes the summer rules.
    TZoneScope zone(c.Zone);
    EXPECT_EQ(ValueAsString(GMTToLocal(ValueAsDateTime(std::string(c.Utc)))), want);

    TReport report;
    RegisterReportScriptFunctions(report);
    std::string seen;
    // Keep passes the script's value out to the test through the captured string, so the
    // conversion is checked from script text to result as well as by the direct call above.
    report.ScriptHost().RegisterFunction("Keep", [&](TScriptArgs& args) {
      seen = args.Evaluate(0).AsText();
      return TScriptValue();
    });
    report.LoadFromString(TemplateWithSetup(std::string("Keep(GMTToLocal('") + c.Utc + "'));"), "Zone");
    report.RunScriptProcedure("Setup");
    EXPECT_EQ(seen, want);
  }
}

// The base SetUp has to run first, because the table is created through the connection it
// prepares.
class ScriptDbDataTest : public TPostingDbTest {
protected:
  void SetUp() override {
    TPostingDbTest::SetUp();
    Exec("CREATE TABLE T (CODE VARCHAR(10), STAMP TIMESTAMP)");
    Exec("INSERT INTO T VALUES ('A', '2026-12-15 02:30:00')");
    RegisterReportScriptFunctions(Report);
  }
  TReport Report;
};

TEST_F(ScriptDbDataTest, GetDBDataRunsOneSelectReadOnly) {
  Report.LoadFromString(TemplateWithSetup("AddDataSet('Db', []).GetDBData('  select CODE, STAMP from T');"), "Db");
  Report.RunScriptProcedure("Setup");
  auto* db = dynamic_cast<TReportDataSet*>(Report.FindObject("Db"));
  ASSERT_NE(db, nullptr);
  ASSERT_NE(db->DataSet, nullptr);
  EXPECT_EQ(Rows(*db->DataSet), (std::vector<std::string>{"A|2026-12-15 02:30:00"}));  // as stored, UTC
  // The read must end its own transaction and not leave one open on the shared connection.
  EXPECT_FALSE(GetConnection().InTransaction());

  for (const char* sql : {"WITH x AS (SELECT CODE FROM T) SELECT * FROM x", "SELECT 1 FROM RDB$DATABASE; DELETE FROM T",
                          "DELETE FROM T"}) {
    SCOPED_TRACE(sql);
    Report.LoadFromString(TemplateWithSetup(std::string("AddDataSet('Db', []).GetDBData('") + sql + "');"), "Db");
    try {
      Report.RunScriptProcedure("Setup");
      // ADD_FAILURE records the failure without throwing, so a statement that gets through is
      // reported and the remaining ones are still tried. The message is searched for as a part,
      // since the script error may carry more text around it.
      ADD_FAILURE() << "not refused";
    } catch (const EReportError& e) {
      EXPECT_NE(std::string(e.what()).find("Only SELECT statements are allowed in GetDBData."), std::string::npos) << e.what();
    }
  }
  // A count of 1 confirms that neither DELETE reached the table.
  TDbQuery count(GetConnection());
  count.SetSQL("SELECT COUNT(*) FROM T");
  count.Open();
  EXPECT_EQ(count.Fields(0).AsInt64(), 1);
}

}  // namespace
