#pragma once

#include <MemDataSet.h>
#include <POSModels.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDbQuery;

// What the export page asks of the outside; tests replace both.
struct TWeightScaleServices {
  // The save dialog with the format's filter ("CSV Files (*.csv)|*.csv"), default extension
  // without its dot, initial folder and file name: true with the chosen path, false on cancel.
  std::function<bool(const std::string& filter, const std::string& defaultExt, const std::string& folder,
                     const std::string& fileName, std::string& path)>
      SaveDialog;
  // The field-map editor: true with the edited rows, false on cancel.
  std::function<bool(const std::vector<TExportFieldRow>& current, const std::vector<TExportFieldRow>& defaults,
                     std::vector<TExportFieldRow>& result)>
      ConfigureFields;
};

// The weight-scale export page: a preview of the scale file from the item query, with the custom
// columns editable per item, the field map (kept here with its custom values while the page lives;
// stored without them), the separator choice and the export to a file the user picks.
//
// Errors of the database or the file system end the action at once and go to the message box;
// the stored options are then unchanged.
class TWeightScaleController {
public:
  // The separator choices, by index: ",", TAB, ";", one space, none, and "Customize" (the custom
  // text, which may be empty or several characters).
  static const std::array<const char*, 6> SeparatorTexts;
  enum : int { scComma, scTab, scSemicolon, scSpace, scNone, scCustom };
  static constexpr const char* NoDataText = "No data to export.";
  static constexpr const char* ExportedText = "Export weight scale successfully!";

  // One preview column per active row of the field map.
  struct TPreviewColumn {
    std::string FieldName;  // EXPORT_0, EXPORT_1, ...
    std::string Caption;
    bool Editable = false;  // custom-value columns
  };

  explicit TWeightScaleController(TWeightScaleServices services);
  ~TWeightScaleController();

  // Loads the stored options, the separator choice and the field map; opens the item query when a
  // weight prefix is set.
  void Create();
  // Fills the preview from the item query with the field map in use and describes its columns.
  void RebuildPreview();

  TMemDataSet& ItemList() { return FItemList; }
  const std::vector<TPreviewColumn>& Columns() const { return FColumns; }
  const TWeightScaleExportOptions& Option() const { return FOption; }
  const std::vector<TExportFieldRow>& ExportRows() const { return FExportRows; }

  // The choice of a stored separator text: 0 to 4 for the listed ones, else 5 with the text as
  // the custom separator.
  void SelectSeparator(const std::string& separator);
  int SeparatorIndex() const { return FSeparatorIndex; }
  void SetSeparatorIndex(int index) { FSeparatorIndex = index; }
  const std::string& CustomSeparator() const { return FCustomSeparator; }
  void SetCustomSeparator(std::string text) { FCustomSeparator = std::move(text); }
  // The separator of the choice; a space for an index outside the list.
  std::string Separator() const;

  // "Export" pressed: false after the warning when the preview is empty (no menu then).
  bool CanExport();
  // Exports the preview in a format (1 to 4) to the file the save dialog gives. After a file with
  // at least one row: the options are stored and reloaded, and the success message is shown.
  void Export(int format);
  // "Configure": the editor; its result becomes the field map in use and is stored. True when the
  // map in use changed (the preview is then to be rebuilt), also when storing it failed.
  bool ConfigureFields();

private:
  void Run(const std::function<void()>& action);

  TWeightScaleServices FServices;
  TWeightScaleExportOptions FOption;
  std::vector<TExportFieldRow> FExportRows;
  std::unique_ptr<TDbQuery> FItemQuery;
  TMemDataSet FItemList;
  std::vector<TPreviewColumn> FColumns;
  int FSeparatorIndex = scComma;
  std::string FCustomSeparator;
};
