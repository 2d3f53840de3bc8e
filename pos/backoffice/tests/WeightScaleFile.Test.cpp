/*
 * Checks the scale export end to end: the text helpers for quoting, escaping and column letters,
 * the delimited files, the zipped workbook, and what is left on disk when a write fails. Outside
 * judges decide most file tests: hand-written golden bytes, Python's csv module, openpyxl,
 * exceljs, unzip and xmllint, so a mistake in the writer cannot confirm itself. Tests that write
 * files work in their own temporary folder, and several share the constant Headers and Rows below.
 */
#include "WeightScaleFile.h"

#include "WeightScaleTestSupport.h"

#include <TestSupport.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace {

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // bytes are on disk before the caller's next step. Binary mode keeps line ends from being
  // translated.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::filesystem::path Golden(const char* name) {
  return std::filesystem::path(KASSORA_SOURCE_DIR) / "pos/backoffice/tests/golden" / name;
}

std::string Quoted(const std::filesystem::path& path) { return ShellQuote(path.string()); }

// True when the command exits with 0.
bool Succeeds(const std::string& command) { return ShellOutput(command + " >/dev/null 2>&1 && echo ok") == "ok\n"; }

// The JSON a command prints; null when it prints none.
nlohmann::json JsonOutput(const std::string& command) {
  // The false argument turns parse exceptions off: empty or malformed output gives a discarded
  // value for which is_array() is false. Callers must therefore assert is_array() before
  // converting.
  return nlohmann::json::parse(ShellOutput(command), nullptr, false);
}

const std::vector<std::string> Headers = {"Hotkey", "PLU Name", "Unit Price"};
// The values contain a comma, double quotes, a tab, a line break and a semicolon, so each
// non-empty separator used with them below also occurs inside a field and forces quoting.
const TWeightScaleRows Rows = {
    {"1", "Ayam, segar", "12.50"},
    {"2", "Say \"hi\"", "3.00"},
    {"3", "Tab\there", "Line\nbreak"},
    {"4", "semi;colon", "0.00"},
};

}  // namespace

TEST(WeightScaleFile, FormatsTheirExtensionsAndFilters) {
  struct TCase { int Format; const char* Extension; const char* Filter; };
  // Formats 0 and 9 are outside the known 1 to 4 and fall back to the CSV extension and filter.
  const TCase cases[] = {
      {1, ".xls", "Excel Files (*.xls)|*.xls"},
      {2, ".xlsx", "Excel Workbook (*.xlsx)|*.xlsx"},
      {3, ".txt", "Delimited Text Files (*.txt)|*.txt"},
      {4, ".csv", "CSV Files (*.csv)|*.csv"},
      {0, ".csv", "CSV Files (*.csv)|*.csv"},
      {9, ".csv", "CSV Files (*.csv)|*.csv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(WeightScaleFileExtension(c.Format), c.Extension);
    EXPECT_EQ(WeightScaleFileFilter(c.Format), c.Filter);
  }
}

// The golden files are written by hand: quoting, separators and CR LF line ends as the scale reads them.
TEST(WeightScaleFile, DelimitedFilesMatchTheGoldenBytes) {
  TTempFolder temp("kassora-scalefile");
  struct TCase { const char* Golden; int Format; const char* Separator; };
  // Format 1 is passed a comma on purpose: the golden file has tabs, so the separator argument
  // must be ignored there. The empty separator makes the fields of a row run together.
  const TCase cases[] = {
      {"comma.csv", 4, ","},
      {"semicolon.txt", 3, ";"},
      {"nodelimiter.txt", 3, ""},
      {"tabs.xls", 1, ","},  // ".xls" is always TAB-separated
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Golden);
    // The test does not create the "out" folder itself; the writer has to make a missing parent
    // folder before it can write.
    const std::filesystem::path file = temp.Path() / "out" / c.Golden;
    WriteWeightScaleFile(file, c.Format, c.Separator, Headers, Rows);
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(Golden(c.Golden)));
  }
}

TEST(WeightScaleFile, TabSeparatedXlsReadsBackWithPythonsCsvModule) {
  TTempFolder temp("kassora-scalefile");
  const std::filesystem::path file = temp.Path() / "items.xls";
  WriteWeightScaleFile(file, 1, ",", Headers, Rows);
  // The script sits between single quotes for the shell, so it must not contain one itself.
  // newline="" hands the csv module the untouched line ends, which it needs to keep the break
  // inside "Line\nbreak" as part of the field.
  const nlohmann::json output = JsonOutput(
      "/usr/bin/python3 -c 'import csv, json, sys; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), \"excel-tab\"))))' " +
      Quoted(file));
  ASSERT_TRUE(output.is_array()) << output;
  std::vector<std::vector<std::string>> expected{Headers};
  expected.insert(expected.end(), Rows.begin(), Rows.end());
  EXPECT_EQ(output.get<std::vector<std::vector<std::string>>>(), expected);
}

TEST(WeightScaleFile, QuotingRules) {
  struct TCase { const char* Name; const char* Value; const char* Separator; const char* Want; };
  // A quote inside a field is doubled and the field wrapped, so a"b becomes "a""b". An empty
  // separator needs its own handling: a plain search for an empty string succeeds in any text and
  // would quote "a,b", which must stay bare here.
  const TCase cases[] = {
      {"plain", "abc", ",", "abc"},
      {"separator", "a,b", ",", "\"a,b\""},
      {"quote", "a\"b", ",", "\"a\"\"b\""},
      {"CR", "a\rb", ",", "\"a\rb\""},
      {"several-character separator", "a||b", "||", "\"a||b\""},
      {"no separator leaves commas", "a,b", "", "a,b"},
      {"no separator still quotes quotes", "\"", "", "\"\"\"\""},
      {"empty", "", ",", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(QuoteDelimitedField(c.Value, c.Separator), c.Want);
  }
}

TEST(WeightScaleFile, ColumnLettersAreBijectiveBase26) {
  // There is no zero digit, so the length changes just after a run of Z: 702 = 26*26 + 26 gives
  // ZZ, and 703 = 676 + 26 + 1 gives AAA.
  const std::pair<int, const char*> cases[] = {{1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {28, "AB"},
                                               {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

TEST(WeightScaleFile, XmlEscapeLeavesOutWhatXmlCannotHold) {
  EXPECT_EQ(XmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // The input is plain text, not markup, so an ampersand is escaped even where it already looks
  // like an entity.
  EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
  // XML 1.0 allows tab, CR, LF and 0x7F but not the other control characters below 0x20, so 0x01
  // and 0x1F vanish without a replacement.
  EXPECT_EQ(XmlEscape("t\tc\rl\nx\x01y\x1Fz\x7F"), std::string("t\tc\rl\nxyz\x7F"));
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \x91 escape. The two UTF-8 bytes pass through unchanged.
  EXPECT_EQ(XmlEscape("Kopi \xC3\x91" "asi"), "Kopi \xC3\x91" "asi");
}

TEST(WeightScaleFile, XlsxPartsAreSingleLinesWithByteOrderMark) {
  const auto parts = XlsxParts({"A", "B"}, {{"1", "x&y"}});
  // Fatal on a mismatch, because the loop indexes names by i and the sheet is read from parts[4].
  ASSERT_EQ(parts.size(), 5u);
  const char* names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                         "xl/worksheets/sheet1.xml"};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(parts[i].first, names[i]);
    EXPECT_TRUE(parts[i].second.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><"));
    EXPECT_EQ(parts[i].second.find('\n'), std::string::npos);
  }
  const std::string& sheet = parts[4].second;
  // Two columns, and one header row plus one data row, give the range A1:B2.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:B2\"/>"), std::string::npos);
  // The value 1 is written as an inline string too, so a reader gets text and leading zeros of a
  // code would survive. xml:space="preserve" protects outer blanks.
  EXPECT_NE(sheet.find("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">1</t></is></c>"
                       "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x&amp;y</t></is></c></row>"),
            std::string::npos);
}

// Awkward values in 27 columns: the package is sound, each part is well-formed XML, and two
// independent readers see every header and cell as written (the control character left out).
TEST(WeightScaleFile, XlsxReadsBackInOpenpyxlAndExceljs) {
  TTempFolder temp("kassora-scalefile");
  std::vector<std::string> headers;
  // 27 columns go one past Z, so the last column needs the two-letter name AA.
  for (int i = 1; i <= 27; ++i) headers.push_back("Col " + std::to_string(i));
  std::vector<std::string> awkward = {"Fish & Chips", "a<b>c", "say \"hi\" it's", "Kopi \xC3\x91" "asi \xE5\x92\x96",
                                      "tab\there", std::string("bell\x07" "end"), " padded "};
  TWeightScaleRows rows;
  for (int r = 0; r < 3; ++r) {
    std::vector<std::string> row;
    // The row number shifts the list, so a column meets different awkward values: column 0 holds
    // "Fish & Chips0", then "a<b>c0", then "say "hi" it's0". The appended column number shows up
    // cells that land in the wrong place.
    for (int c = 0; c < 27; ++c) row.push_back(awkward[std::size_t(c + r) % awkward.size()] + std::to_string(c));
    rows.push_back(row);
  }
  const std::filesystem::path file = temp.Path() / "scale.xlsx";
  WriteWeightScaleFile(file, 2, ",", headers, rows);

  EXPECT_TRUE(Succeeds("unzip -tq " + Quoted(file)));
  // unzip -v names the method of an entry, so five "Defl:" lines mean that the five parts are
  // really compressed, not just stored.
  EXPECT_EQ(ShellOutput("unzip -v " + Quoted(file) + " | grep -c ' Defl:'"), "5\n");
  const std::filesystem::path parts = temp.Path() / "parts";
  ASSERT_TRUE(Succeeds("unzip -q " + Quoted(file) + " -d " + Quoted(parts)));
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/sheet1.xml"})
    EXPECT_TRUE(Succeeds("xmllint --noout " + Quoted(parts / part))) << part;
  EXPECT_NE(ReadFileBytes(parts / "xl/worksheets/sheet1.xml").find("<dimension ref=\"A1:AA4\"/>"), std::string::npos);

  std::vector<std::vector<std::string>> expected{headers};
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (std::string cell : row) {
      std::erase(cell, '\x07');
      cells.push_back(cell);
    }
    expected.push_back(cells);
  }
  // The conversion to strings below throws on a JSON number or null, so a cell that openpyxl reads
  // as numeric or empty fails the test as well.
  const nlohmann::json python = JsonOutput(
      "/usr/bin/python3 -c 'import json, sys, openpyxl; "
      "ws = openpyxl.load_workbook(sys.argv[1]).active; "
      "print(json.dumps([[c for c in row] for row in ws.iter_rows(values_only=True)]))' " +
      Quoted(file));
  ASSERT_TRUE(python.is_array()) << python;
  EXPECT_EQ(python.get<std::vector<std::vector<std::string>>>(), expected);

  // With node -e there is no script path, so the file is argv[1]. exceljs numbers row values from
  // 1 and leaves index 0 empty, hence slice(1). On an error nothing reaches standard output, and
  // the is_array() check fails.
  const nlohmann::json node = JsonOutput(
      "NODE_PATH=" + Quoted(std::filesystem::path(KASSORA_SOURCE_DIR) / "node_modules") +
      " node -e 'const E = require(\"exceljs\"); const wb = new E.Workbook(); "
      "wb.xlsx.readFile(process.argv[1]).then(() => { const rows = []; "
      "wb.worksheets[0].eachRow({includeEmpty: true}, r => rows.push(r.values.slice(1).map(v => String(v)))); "
      "console.log(JSON.stringify(rows)); }).catch(e => { console.error(e); process.exit(1); })' " +
      Quoted(file));
  ASSERT_TRUE(node.is_array()) << node;
  EXPECT_EQ(node.get<std::vector<std::vector<std::string>>>(), expected);
}

// A replacement that cannot be made (here the temporary file's name is longer than the file
// system allows, which stops the root user too) fails and leaves the old file as it was.
TEST(WeightScaleFile, FailedReplacementKeepsTheOldFile) {
  TTempFolder temp("kassora-scalefile");
  for (int format : {2, 4}) {
    SCOPED_TRACE(format);
    const std::filesystem::path folder = temp.Path() / std::to_string(format);
    std::filesystem::create_directory(folder);
    // 250 characters plus ".xlsx" make 255, the usual limit for a file name, so the old file can
    // still be created while a longer temporary name cannot.
    const std::filesystem::path file = folder / (std::string(250, 'n') + WeightScaleFileExtension(format));
    WriteBytes(file, "previous export");
    EXPECT_THROW(WriteWeightScaleFile(file, format, ",", Headers, Rows), EWeightScaleFileError);
    EXPECT_EQ(ReadFileBytes(file), "previous export");
    // One entry in the folder means that the failed attempt left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
}

TEST(WeightScaleFile, UnknownFormatWritesNothing) {
  TTempFolder temp("kassora-scalefile");
  // The writer does not share the CSV fallback of the extension and filter: for format 5 it
  // returns without throwing and creates no file.
  WriteWeightScaleFile(temp.Path() / "x.csv", 5, ",", Headers, Rows);
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "x.csv"));
}
