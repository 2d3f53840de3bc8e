#pragma once

#include <MemDataSet.h>
#include <POSModels.h>

#include <string>
#include <vector>

// The field-map editor of the scale file: which scale columns are written, in which order, which
// item value fills each (or a custom value), which are active. It edits a copy held in the
// working table (ExportFields) and gives the result back; the caller stores it.
//
// The user edits captions; the keys always follow from them when a record is posted: a scale
// field caption that is not in the list becomes its own key (cut to 20 characters), and a mapping
// caption that is not in the list (such as "Use Custom Value") gives an empty mapping key. The
// table keeps its records numbered from 1 in their order (SEQ).
class TExportFieldConfigController {
public:
  static constexpr const char* CustomValueCaption = "Use Custom Value";
  static constexpr const char* NoActiveFieldText = "At least one export field must be active.";

  TExportFieldConfigController(std::vector<TExportFieldDef> allFields, std::vector<TExportFieldDef> mappingDefs,
                               std::vector<TExportFieldRow> defaultRows);

  // Working table: SEQ, FIELDKEY (20), FIELDCAPTION (80), ACTIVE, MAPPINGKEY (20),
  // MAPPINGCAPTION (80), CUSTOMVALUE (500).
  TMemDataSet& ExportFields() { return FExportFields; }
  const TMemDataSet& ExportFields() const { return FExportFields; }

  // The "Export Field" list (captions of the scale fields, in table order; other names may be
  // typed) and the fixed "Mapping Field" list ("Use Custom Value" first).
  std::vector<std::string> FieldCaptions() const;
  std::vector<std::string> MappingCaptions() const;

  // Replaces every record by the rows; the first becomes current.
  void LoadRows(const std::vector<TExportFieldRow>& rows);
  void ResetToDefault() { LoadRows(FDefaultRows); }
  // A new last record, current: numbered one past the last, active, custom value "0".
  void Append();
  // Deletes the current record and renumbers the others.
  void Delete();

  // The current record is swapped with the one before (after) it and stays current. Nothing at
  // the first (last) record.
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  void MoveUp();
  void MoveDown();

  // Cell edits of the record at `recNo` (from 1); each posts the record with its keys updated.
  void SetFieldCaption(int recNo, const std::string& caption);
  void SetMappingCaption(int recNo, const std::string& caption);
  void SetActive(int recNo, bool active);
  // False, changing nothing, when the record's custom value cannot be edited.
  bool SetCustomValue(int recNo, const std::string& value);
  // Only a record mapped to "Use Custom Value" (any case) takes a custom value.
  bool CanEditCustomValue(int recNo) const;

  // The "Save" check: false after the warning when no record is active; the current record stays.
  bool CheckBeforeSave();
  // One row per record in table order.
  std::vector<TExportFieldRow> ResultRows();

private:
  void WriteRow(const TExportFieldRow& row);
  TExportFieldRow ReadRow(int recNo) const;
  void EditRecord(int recNo);
  void PostWithKeys();
  void Swap(int recNo, int otherRecNo);
  void Renumber();

  std::vector<TExportFieldDef> FAllFields;
  std::vector<TExportFieldDef> FMappingDefs;
  std::vector<TExportFieldRow> FDefaultRows;
  TMemDataSet FExportFields;
};
