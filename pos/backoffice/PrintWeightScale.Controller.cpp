/*
 * Holds the state behind the export page and reports failed actions in a message box. Create loads
 * the options, the field map and the item query; RebuildPreview turns query and map into the
 * dataset and column list that the page shows. Export writes that dataset, including the user's
 * edits, with the separator currently chosen.
 */
#include "PrintWeightScale.Controller.h"

#include "WeightScaleExport.h"

#include <DbQuery.h>
#include <NameTables.h>
#include <PosDialogs.h>

// The order must match the sc... constants, because the position in the list is the separator
// index.
const std::array<const char*, 6> TWeightScaleController::SeparatorTexts = {
    "Comma | \",\"", "Tabs | TAB", "Semicolon | \";\"", "Space | space \" \"", "No delimiter", "Customize",
};

TWeightScaleController::TWeightScaleController(TWeightScaleServices services) : FServices(std::move(services)) {}

TWeightScaleController::~TWeightScaleController() = default;

void TWeightScaleController::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
}

void TWeightScaleController::Create() {
  FOption = LoadWeightScaleExportOptions();
  SelectSeparator(FOption.Separator);
  FExportRows = LoadExportFieldRows();
  FItemQuery = OpenWeightScaleItemQuery();
  // Without a prefix the query stays closed, and the preview then has columns but no rows.
  if (!GetWeightPrefix().empty()) FItemQuery->Open();
}

void TWeightScaleController::RebuildPreview() {
  // Cleared before the fill, so a fill that throws leaves no columns of the former map behind.
  FColumns.clear();
  if (!FItemQuery) return;
  FillExportPreview(*FItemQuery, FItemList, FExportRows);
  // Counts active rows only, to match the field names FillExportPreview creates: with the second
  // of three rows inactive, the others become EXPORT_0 and EXPORT_1.
  int position = 0;
  for (const TExportFieldRow& row : FExportRows) {
    if (!row.Active) continue;
    FColumns.push_back({"EXPORT_" + std::to_string(position++),
                        GetExportFieldCaption(ScaleFields(), row.FieldKey, row.FieldKey), row.MappingKey.empty()});
  }
}

void TWeightScaleController::SelectSeparator(const std::string& separator) {
  // Indexed by scComma to scNone, so ";" gives 2, while "||" matches nothing and becomes the
  // custom text.
  const char* const listed[] = {",", "\t", ";", " ", ""};
  for (int index = scComma; index <= scNone; ++index) {
    if (separator == listed[index]) {
      FSeparatorIndex = index;
      return;
    }
  }
  FSeparatorIndex = scCustom;
  FCustomSeparator = separator;
}

std::string TWeightScaleController::Separator() const {
  switch (FSeparatorIndex) {
    case scComma: return ",";
    case scTab: return "\t";
    case scSemicolon: return ";";
    case scNone: return "";
    case scCustom: return FCustomSeparator;
    // Also serves scSpace.
    default: return " ";
  }
}

bool TWeightScaleController::CanExport() {
  if (FItemList.Active() && !FItemList.IsEmpty()) return true;
  PosMessageDlg(NoDataText, mtWarning, mbOK);
  return false;
}

void TWeightScaleController::Export(int format) {
  std::string path;
  const std::string extension = WeightScaleFileExtension(format);
  if (!FServices.SaveDialog(WeightScaleFileFilter(format), extension.substr(1), FOption.FolderPath,
                            ChangeFileExtension(FOption.FileName, extension), path))
    return;
  Run([&] {
    const std::string separator = Separator();
    // Nothing exported means no options are stored and no success message appears.
    if (ExportItemsFromPreview(&FItemList, path, format, separator, FExportRows) <= 0) return;
    SaveWeightScaleExportOptions(path, separator, format);
    FOption = LoadWeightScaleExportOptions();
    PosMessageDlg(ExportedText, mtInformation, mbOK);
  });
}

bool TWeightScaleController::ConfigureFields() {
  std::vector<TExportFieldRow> result;
  if (!FServices.ConfigureFields(FExportRows, DefaultExportFieldRows(), result)) return false;
  FExportRows = std::move(result);
  // The new map is already in use here, so a failed save costs only the stored copy.
  Run([this] { SaveExportFieldRows(FExportRows); });
  return true;
}
