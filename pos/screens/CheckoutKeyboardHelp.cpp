/*
 * Turns the shortcut list from JSON text into help rows and lays those rows out as a PDF.
 * LoadHelpKeys fetches the text and ParseHelpKeys reads it, splitting each example into two
 * fields. A row with a blank shortcut belongs to the group above it, which is how group starts are
 * found. The export copies the rows into an in-memory data set and builds a one-page report
 * template over it in code.
 */
#include "CheckoutKeyboardHelp.h"

#include <GeneralHelpers.h>
#include <HelperFunction.h>

#include <MemDataSet.h>
#include <PdfExport.h>
#include <Report.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace {

// A number, null or other non-string value reads as empty too, because get would throw on it.
std::string Member(const nlohmann::json& AObject, const char* AName) {
  const auto found = AObject.find(AName);
  return found == AObject.end() || !found->is_string() ? std::string() : found->get<std::string>();
}

// The group's key of an entry, or empty when none at or above it has one.
std::string GroupOf(const std::vector<TPosHelpKey>& AKeys, int AIndex) {
  // For shortcuts F1, blank, F2, index 1 walks up to F1. A negative index skips the loop and gives
  // empty.
  for (int i = AIndex; i >= 0; --i)
    if (!AKeys[i].ShortcutKey.empty()) return AKeys[i].ShortcutKey;
  return {};
}

struct TColumn {
  const char* Title;
  double Left, Width;  // report units: the layout's pixels at 96 dpi, written in mm below
};
// Each Left is the previous Left plus Width (330 + 240 = 570), so a changed width must shift the
// columns after it. The total is 720 pixels, or 190.5 mm. The titles double as the data set's
// field names.
constexpr TColumn Columns[] = {{"Function", 0, 200}, {"Example", 200, 130}, {"UseCase", 330, 240}, {"ShortcutKey", 570, 150}};
// The layout was drawn at 96 dots per inch; the report engine places in mm.
constexpr double Mm = 25.4 / 96.0;

std::unique_ptr<TReportView> Box(double ALeft, double AHeight, double AWidth) {
  auto frame = std::make_unique<TReportView>();
  frame->Kind = TViewKind::Frame;
  frame->Left = ALeft * Mm;
  frame->Width = AWidth * Mm;
  frame->Height = AHeight * Mm;
  frame->LineWidth = 0.5 * Mm;
  return frame;
}

// Insets the text 4 pixels at each side and AGapY above and below: height 50 with gap 12 leaves 26
// pixels.
std::unique_ptr<TReportView> Memo(const TColumn& AColumn, double AHeight, double AGapY) {
  auto text = std::make_unique<TReportView>();
  text->Left = (AColumn.Left + 4) * Mm;
  text->Top = AGapY * Mm;
  text->Width = (AColumn.Width - 8) * Mm;
  text->Height = (AHeight - 2 * AGapY) * Mm;
  return text;
}

}  // namespace

std::vector<TPosHelpKey> ParseHelpKeys(const std::string& AJson) {
  // With exceptions off, malformed text yields a discarded value, which is no array and so ends in
  // the same error.
  const nlohmann::json array = nlohmann::json::parse(AJson, nullptr, false);
  if (!array.is_array()) throw std::runtime_error("Shortcuts resource is not a list of commands");
  std::vector<TPosHelpKey> keys;
  for (const nlohmann::json& entry : array) {
    if (!entry.is_object()) continue;
    TPosHelpKey key;
    key.FunctionName = Member(entry, "Function");
    key.ShortcutKey = Member(entry, "ShortcutKey");
    SplitExample(Member(entry, "Example"), key.Content, key.Example);
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<TPosHelpKey> LoadHelpKeys() {
  const std::string text = LoadResourceText("SHORTCUTS_JSON", "vendra_resource");
  if (TrimText(text).empty()) throw std::runtime_error("Shortcuts resource not found");
  return ParseHelpKeys(text);
}

// Only the first colon splits: "a: b: c" gives "a" and "b: c". Text without a colon is copied
// untrimmed.
void SplitExample(const std::string& AText, std::string& AContent, std::string& AExample) {
  const std::size_t colon = AText.find(':');
  if (colon == std::string::npos) {
    AContent = AExample = AText;
    return;
  }
  AContent = TrimText(AText.substr(0, colon));
  AExample = TrimText(AText.substr(colon + 1));
}

// The last column takes the remainder, so rounding never leaves a gap: 1000 gives 250, 150, 420
// and 180.
std::vector<int> HelpColumnWidths(int AClientWidth) {
  if (AClientWidth < 960) return {240, 150, 400, 170};
  const int a = int(std::lround(AClientWidth * 0.25));
  const int b = int(std::lround(AClientWidth * 0.15));
  const int c = int(std::lround(AClientWidth * 0.42));
  return {a, b, c, AClientWidth - a - b - c};
}

// ARow counts from 1, so its entry is at ARow - 1. For F1, blank, F2, row 2 compares F1 with F1
// and row 3 compares F2 with F1, so only row 3 starts a group.
bool IsNewShortcutGroup(const std::vector<TPosHelpKey>& AKeys, int ARow) {
  if (ARow < 2 || ARow > int(AKeys.size())) return false;
  const std::string current = GroupOf(AKeys, ARow - 1);
  const std::string previous = GroupOf(AKeys, ARow - 2);
  return !current.empty() && !previous.empty() && current != previous;
}

void ExportHelpPdf(const std::vector<TPosHelpKey>& AKeys, const std::string& APath) {
  TMemDataSet data;
  for (const TColumn& column : Columns) data.AddFieldDef(column.Title, TFieldType::String, 200);
  data.CreateDataSet();
  // Values go in by position and must follow Columns: Content fills "Example" and Example fills
  // "UseCase".
  for (const TPosHelpKey& key : AKeys) data.AppendRecord({key.FunctionName, key.Content, key.Example, key.ShortcutKey});
  data.First();

  TReport report;
  TReportDataSet dataSet;
  dataSet.Name = dataSet.UserName = "GridData";
  dataSet.DataSet = &data;
  report.DataSets().push_back(&dataSet);
  auto page = std::make_unique<TReportPage>();
  page->Name = "Page1";
  auto header = std::make_unique<TReportBand>();
  header->Name = "Header";
  header->Kind = TBandKind::PageHeader;
  header->Height = 24 * Mm;
  auto band = std::make_unique<TReportBand>();
  band->Name = "MasterData1";
  band->Kind = TBandKind::MasterData;
  band->DataSetName = "GridData";
  band->Height = 50 * Mm;
  for (const TColumn& column : Columns) {
    header->Views.push_back(Box(column.Left, 24, column.Width));
    auto title = Memo(column, 24, 4);
    title->Text = column.Title;
    title->Bold = true;
    title->FontSize = 9;
    header->Views.push_back(std::move(title));
    band->Views.push_back(Box(column.Left, 50, column.Width));
    auto value = Memo(column, 50, 12);
    value->Text = std::string("[GridData.\"") + column.Title + "\"]";
    value->FontSize = 8;
    band->Views.push_back(std::move(value));
  }
  // Parents are set before the bands are moved, while get() still returns them. Moving a
  // unique_ptr leaves the object where it is, so these raw pointers stay valid.
  for (auto* b : {header.get(), band.get()})
    for (auto& view : b->Views) view->Parent = b;
  header->Parent = band->Parent = page.get();
  page->Bands.push_back(std::move(header));
  page->Bands.push_back(std::move(band));
  report.Pages().push_back(std::move(page));
  report.PrepareReport();
  ExportPreparedPagesToPdf(report.PreparedPages(), APath, "Checkout keyboard help");
}
