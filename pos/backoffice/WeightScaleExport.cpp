/*
 * Turns stock items into the rows of a weighing scale file, and loads and stores the settings and
 * the field map that shape it. The field map decides everything downstream: its active rows, in
 * order, become the columns, headers and values. There are two routes to a file. The page fills a
 * preview with FillExportPreview, lets the user edit it and writes it with ExportItemsFromPreview,
 * while ExportWeightScaleItems goes straight from the query using stored settings. Both collect
 * all rows before WriteWeightScaleFile is called.
 */
#include "WeightScaleExport.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <NameTables.h>
#include <PosRegistry.h>
#include <dmFirebird.h>

#include <nlohmann/json.hpp>

#include <QStandardPaths>

#include <charconv>

namespace {

const char* const DefaultFileName = "WeightScale_Export";
const char* const FieldMapKey = "weight.exportField";
// Size given to each preview field, since custom and mapped texts share one string type.
const int PreviewFieldSize = 1000;

// Stored format text as 1 to 4; anything else is 4.
int FormatFromText(std::string_view text) {
  int format = 0;
  // from_chars accepts a leading number, so the end is checked too: "2" gives 2, but "2x" stops at
  // the "x" and falls back to wsfCsv, as do "" and "7".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), format);
  if (error != std::errc() || end != text.data() + text.size() || format < wsfXls || format > wsfCsv) return wsfCsv;
  return format;
}

// TWeightScaleController::RebuildPreview builds the same names on its own, so both must change
// together.
std::string PreviewFieldName(std::size_t position) { return "EXPORT_" + std::to_string(position); }

std::string ExportFieldValue(const TDbQuery& query, int recNo, const TExportFieldRow& row, const std::string& itemCode,
                             const std::string& prefix) {
  const std::string& key = row.MappingKey;
  // An empty mapping key marks a custom column, whose value comes from the field map and not from
  // the item.
  if (key.empty()) return row.CustomValue;
  // The running number of the row in the query, counted from 1 by the callers.
  if (key == "HOTKEY") return std::to_string(recNo);
  if (key == "ITEMCODE") return itemCode;
  if (key == "ITEMNAME") return query.FieldByName("NAME").AsString();
  if (key == "UNITPRICE") return query.FieldByName("REFPRICE").AsCurrency().ToString(2);
  if (key == "UOM") return TrimText(query.FieldByName("UOM").AsString());
  // These keys double as the column names of the item query.
  if (key == "REMARK1" || key == "REMARK2") return query.FieldByName(key).AsString();
  if (key == "DEPARTMENT") return prefix;
  // A mapping key not handled above still yields a value, which keeps the columns aligned with the
  // headers.
  return "0";
}

void CheckPath(const std::filesystem::path& path) {
  // A std::string can hold a NUL, but the system calls end the path there and would use a
  // shortened name.
  if (path.native().find('\0') != std::string::npos)
    throw EWeightScaleFileError("Invalid characters in the path " + path.string());
}

}  // namespace

std::string DefaultWeightScaleExportFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::string GetWeightPrefix() { return TrimText(GetRegistryValue("weight.prefix")); }

std::string FileNamePart(std::string_view path) {
  // Accepts both kinds of slash: "out\scale.csv" and "out/scale.csv" both give "scale.csv". A path
  // ending in a slash gives an empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ChangeFileExtension(std::string_view name, std::string_view extension) {
  // Only the last dot counts, and a leading one is part of the name: with ".txt", "a.b.csv"
  // becomes "a.b.txt" and ".scale" becomes ".scale.txt". Pass a bare file name, since a dot in a
  // folder name would be taken for the extension.
  const std::size_t dot = name.find_last_of('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot)) + std::string(extension);
}

TWeightScaleExportOptions LoadWeightScaleExportOptions() {
  TWeightScaleExportOptions options;
  options.FolderPath = TrimText(GetRegistryValue("weight.exportFolder"));
  if (options.FolderPath.empty()) options.FolderPath = DefaultWeightScaleExportFolder();
  options.Format = FormatFromText(GetRegistryValue("weight.exportFormat"));
  // Reduced to its last part, so a stored name cannot lead out of the export folder; "." and ".."
  // would name folders and are replaced as well.
  std::string name = FileNamePart(TrimText(GetRegistryValue("weight.exportFileName")));
  if (name.empty() || name == "." || name == "..") name = DefaultFileName;
  // The stored format decides the extension, whatever the stored name ends with.
  options.FileName = ChangeFileExtension(name, WeightScaleFileExtension(options.Format));
  // Not trimmed like the other texts, because a space or a tab is a valid separator.
  options.Separator = GetRegistryValue("weight.exportSeparator");
  if (options.Separator.empty()) options.Separator = ",";
  return options;
}

void SaveWeightScaleExportOptions(const std::string& filePath, const std::string& separator, int format) {
  // Only the file name is kept from the path; the stored export folder is not touched.
  UpsertRegistryValue("weight.exportFileName", FileNamePart(filePath), rtText);
  UpsertRegistryValue("weight.exportSeparator", separator, rtText);
  UpsertRegistryValue("weight.exportFormat", std::to_string(format), rtInteger);
}

std::vector<TExportFieldRow> DefaultExportFieldRows() {
  std::vector<TExportFieldRow> rows;
  for (const TExportFieldDef& field : ScaleFields()) {
    // Looks up the mapping of the scale field; fields without a default mapping get no row. The
    // rows follow the order of ScaleFields.
    const std::string mapping = GetExportFieldCaption(DefaultFieldMapping(), field.Key, "");
    if (!mapping.empty()) rows.push_back(TExportFieldRow::Create(field.Key, mapping, true, "0"));
  }
  return rows;
}

std::string ExportFieldRowsToJson(const std::vector<TExportFieldRow>& rows) {
  // The ordered type keeps the members as inserted: key, active, map. Custom values are left out,
  // so they come back as "0" on loading.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const TExportFieldRow& row : rows) {
    nlohmann::ordered_json item;
    item["key"] = row.FieldKey;
    item["active"] = row.Active;
    item["map"] = row.MappingKey;
    array.push_back(std::move(item));
  }
  return array.dump();
}

std::vector<TExportFieldRow> ExportFieldRowsFromJson(std::string_view json) {
  // With exceptions switched off, malformed text gives a discarded value, which leads to the
  // default map like an empty array does.
  const nlohmann::json array = nlohmann::json::parse(json, nullptr, false);
  if (array.is_discarded() || !array.is_array() || array.empty()) return DefaultExportFieldRows();
  std::vector<TExportFieldRow> rows;
  bool anyActive = false;
  for (const nlohmann::json& item : array) {
    // One entry of the wrong kind rejects the whole map instead of loading part of it.
    if (!item.is_object()) return DefaultExportFieldRows();
    // A missing member or one that is no string reads as empty; for "map" that makes the row a
    // custom column.
    const auto text = [&](const char* name) {
      const auto member = item.find(name);
      return member != item.end() && member->is_string() ? member->get<std::string>() : std::string();
    };
    const auto active = item.find("active");
    // A row is inactive only on an explicit false. For example, {"key":"A","map":"UOM"} loads as
    // an active row mapped to UOM.
    const bool isActive = active == item.end() || !active->is_boolean() || active->get<bool>();
    anyActive = anyActive || isActive;
    rows.push_back(TExportFieldRow::Create(text("key"), text("map"), isActive, "0"));
  }
  // A map with no active row would give a file without columns, so the defaults take its place.
  return anyActive ? rows : DefaultExportFieldRows();
}

std::vector<TExportFieldRow> LoadExportFieldRows() { return ExportFieldRowsFromJson(GetRegistryData(FieldMapKey)); }

void SaveExportFieldRows(const std::vector<TExportFieldRow>& rows) {
  UpsertRegistryBlob(FieldMapKey, ExportFieldRowsToJson(rows));
}

std::vector<TExportFieldRow> ActiveExportFieldRows(const std::vector<TExportFieldRow>& rows) {
  std::vector<TExportFieldRow> active;
  for (const TExportFieldRow& row : rows)
    if (row.Active) active.push_back(row);
  return active;
}

std::vector<std::string> ExportFieldHeaders(const std::vector<TExportFieldRow>& rows) {
  std::vector<std::string> headers;
  // Same filter and order as ActiveExportFieldRows, so header i belongs to value i. A field key
  // without a caption is shown as itself.
  for (const TExportFieldRow& row : rows)
    if (row.Active) headers.push_back(GetExportFieldCaption(ScaleFields(), row.FieldKey, row.FieldKey));
  return headers;
}

std::unique_ptr<TDbQuery> OpenWeightScaleItemQuery() {
  auto query = std::make_unique<TDbQuery>(GetConnection());
  // An item gives one row per unit and barcode; a unit without a barcode uses the item code in its
  // place, also for the prefix test. The 8 in ORDER BY is the eighth selected column, BARCODE.
  query->SetSQL("SELECT I.CODE, I.DESCRIPTION AS NAME, I.REMARK1, I.REMARK2, U.UOM, U.RATE, U.REFPRICE, "
                "COALESCE(B.BARCODE, I.CODE) AS BARCODE FROM " + TDBTable::ST_ITEM + " I JOIN " + TDBTable::ST_ITEM_UOM +
                " U ON U.CODE = I.CODE LEFT JOIN " + TDBTable::ST_ITEM_BARCODE +
                " B ON B.CODE = U.CODE AND B.UOM = U.UOM WHERE COALESCE(B.BARCODE, I.CODE) STARTING WITH :PREFIX "
                "ORDER BY I.CODE, U.UOM, 8");
  // The prefix is bound here, and the caller opens the query. A prefix changed later takes effect
  // only in a new query.
  query->ParamByName("PREFIX").SetString(GetWeightPrefix());
  return query;
}

std::string WeightScaleItemCode(std::string_view barcode, std::string_view prefix) {
  // With prefix "21", "210004599" loses the prefix and gives "00045". A code that does not start
  // with the prefix keeps its own first five characters.
  if (!prefix.empty() && barcode.starts_with(prefix)) barcode.remove_prefix(prefix.size());
  return std::string(barcode.substr(0, 5));
}

std::vector<std::string> BuildExportRowValues(const TDbQuery& query, int recNo,
                                              const std::vector<TExportFieldRow>& activeRows,
                                              const std::string& prefix, bool shortenCode) {
  const std::string barcode = query.FieldByName("BARCODE").AsString();
  // The preview asks for the full code and the direct export for the short one.
  const std::string itemCode = shortenCode ? WeightScaleItemCode(barcode, prefix) : barcode;
  std::vector<std::string> values;
  values.reserve(activeRows.size());
  for (const TExportFieldRow& row : activeRows) values.push_back(ExportFieldValue(query, recNo, row, itemCode, prefix));
  return values;
}

void FillExportPreview(TDbQuery& source, TMemDataSet& preview, const std::vector<TExportFieldRow>& rows) {
  const std::vector<TExportFieldRow> active = ActiveExportFieldRows(rows);
  // The old fields must go before the new ones are added, as the number of columns follows the
  // map.
  preview.Close();
  preview.ClearFieldDefs();
  for (std::size_t i = 0; i < active.size(); ++i)
    preview.AddFieldDef(PreviewFieldName(i), TFieldType::String, PreviewFieldSize);
  if (active.empty()) return;  // a dataset needs a field; the preview stays closed and empty
  preview.CreateDataSet();
  // The dataset is already created here, so a closed or empty query still shows the columns, just
  // without rows.
  if (!source.Active() || source.RecordCount() == 0) return;
  const std::string prefix = GetWeightPrefix();
  preview.BeginUpdate();
  try {
    int recNo = 0;
    for (source.First(); !source.Eof(); source.Next()) {
      // Keeps the full barcode, since ExportItemsFromPreview shortens it when writing; cutting
      // here too would strip a prefix twice.
      std::vector<std::string> values = BuildExportRowValues(source, ++recNo, active, prefix, false);
      preview.AppendRecord(std::vector<TFieldValue>(std::make_move_iterator(values.begin()),
                                                    std::make_move_iterator(values.end())));
    }
  } catch (...) {
    // BeginUpdate needs its EndUpdate on the failing path as well, before the error goes on to the
    // caller.
    preview.EndUpdate();
    throw;
  }
  preview.EndUpdate();
  preview.First();
}

int ExportItemsFromPreview(TMemDataSet* preview, const std::filesystem::path& path, int format,
                           const std::string& separator, const std::vector<TExportFieldRow>& rows) {
  if (!preview || !preview->Active()) return 0;
  if (preview->State() != TDataSetState::Browse) preview->Post();  // a cell still being edited counts
  const std::vector<TExportFieldRow> active = ActiveExportFieldRows(rows);
  // Fields are matched to rows by position, so `rows` must be the map the preview was built from.
  // The count check keeps the index below within the record.
  if (preview->IsEmpty() || active.empty() || preview->FieldCount() < int(active.size())) return 0;
  CheckPath(path);
  const std::string prefix = GetWeightPrefix();
  TWeightScaleRows fileRows;
  // The dataset's own rows, not the grid's: a filter in the grid does not limit the file.
  for (int position = 0; position < preview->RecordCount(); ++position) {
    const TRecord record = preview->Row(position);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < active.size(); ++i) {
      const std::string text = ValueAsString(record.Value(int(i)));
      // Shortened only now, so an item code of "2100045" in the preview is written as "00045" when
      // the prefix is "21".
      values.push_back(active[i].MappingKey == "ITEMCODE" ? WeightScaleItemCode(text, prefix) : text);
    }
    fileRows.push_back(std::move(values));
  }
  WriteWeightScaleFile(path, format, separator, ExportFieldHeaders(rows), fileRows);
  return int(fileRows.size());
}

int ExportItemsFromQuery(TDbQuery& query, const std::filesystem::path& path, int format, const std::string& separator,
                         const std::vector<TExportFieldRow>& rows) {
  const std::vector<TExportFieldRow> active = ActiveExportFieldRows(rows);
  if (!query.Active() || query.RecordCount() == 0 || active.empty()) return 0;
  CheckPath(path);
  const std::string prefix = GetWeightPrefix();
  TWeightScaleRows fileRows;
  int recNo = 0;
  // Reads from the first record whatever the cursor position, and numbers the rows from 1 as the
  // preview does.
  for (query.First(); !query.Eof(); query.Next())
    fileRows.push_back(BuildExportRowValues(query, ++recNo, active, prefix, true));
  WriteWeightScaleFile(path, format, separator, ExportFieldHeaders(rows), fileRows);
  return int(fileRows.size());
}

bool ExportWeightScaleItems(std::string& filePath) {
  // Stays empty when the function returns early. Otherwise it is set before the query runs, so the
  // caller knows the target even if nothing is exported or an error is thrown.
  filePath.clear();
  const std::string prefix = GetWeightPrefix();
  if (!SameTextAscii(GetRegistryValue("weight.enable"), "True") && !prefix.empty() && prefix != "0") return false;
  const TWeightScaleExportOptions options = LoadWeightScaleExportOptions();
  const std::filesystem::path path = std::filesystem::path(options.FolderPath) / options.FileName;
  CheckPath(path);
  filePath = path.string();
  const std::unique_ptr<TDbQuery> query = OpenWeightScaleItemQuery();
  query->Open();
  // Loaded rows carry "0" as custom value, so custom columns hold "0" on this route. An export
  // without rows returns false.
  return ExportItemsFromQuery(*query, path, options.Format, options.Separator, LoadExportFieldRows()) > 0;
}
