/*
 * Keeps the export field map in an in-memory table while it is edited. Changes to a row's content
 * put the record in edit or append state, write its fields and finish in PostWithKeys, which
 * derives both keys from the captions. Record numbers count from 1, while Row() counts from 0,
 * hence the recNo - 1 in the reads. LoadRows brings the rows in, and ResultRows turns the records
 * back into rows.
 */
#include "ExportFieldConfig.Controller.h"

#include <AsciiText.h>
#include <NameTables.h>
#include <PosDialogs.h>

namespace {

// These limits serve both as the field sizes of the table and as the lengths at which text is cut
// before it is stored.
const int KeySize = 20;
const int CaptionSize = 80;
const int CustomValueSize = 500;

// The first `count` characters (code points) of UTF-8 text.
std::string CutCharacters(const std::string& text, int count) {
  // Stops at the first byte of the character after the last one wanted, so a multi-byte character
  // is not split. With "né" (bytes 6E C3 A9), a count of 1 stops at index 1 and gives "n", while a
  // count of 2 runs to the end and keeps all three bytes.
  std::size_t i = 0;
  for (int seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (seen++ == count) break;
  }
  return text.substr(0, i);
}

}  // namespace

TExportFieldConfigController::TExportFieldConfigController(std::vector<TExportFieldDef> allFields,
                                                           std::vector<TExportFieldDef> mappingDefs,
                                                           std::vector<TExportFieldRow> defaultRows)
    : FAllFields(std::move(allFields)), FMappingDefs(std::move(mappingDefs)), FDefaultRows(std::move(defaultRows)) {
  FExportFields.AddFieldDef("SEQ", TFieldType::Integer);
  FExportFields.AddFieldDef("FIELDKEY", TFieldType::String, KeySize);
  FExportFields.AddFieldDef("FIELDCAPTION", TFieldType::String, CaptionSize);
  FExportFields.AddFieldDef("ACTIVE", TFieldType::Boolean);
  FExportFields.AddFieldDef("MAPPINGKEY", TFieldType::String, KeySize);
  FExportFields.AddFieldDef("MAPPINGCAPTION", TFieldType::String, CaptionSize);
  FExportFields.AddFieldDef("CUSTOMVALUE", TFieldType::String, CustomValueSize);
  FExportFields.CreateDataSet();
}

std::vector<std::string> TExportFieldConfigController::FieldCaptions() const {
  std::vector<std::string> captions;
  for (const TExportFieldDef& field : FAllFields) captions.push_back(field.Caption);
  return captions;
}

std::vector<std::string> TExportFieldConfigController::MappingCaptions() const {
  std::vector<std::string> captions{CustomValueCaption};
  for (const TExportFieldDef& field : FMappingDefs) captions.push_back(field.Caption);
  return captions;
}

// Fills the record being edited and leaves SEQ alone, since the number belongs to the position and
// not to the content. Rows carry keys but no captions, so the captions are looked up here; a field
// key missing from the list serves as its own caption. The caller has to open the record first and
// post it afterwards.
void TExportFieldConfigController::WriteRow(const TExportFieldRow& row) {
  FExportFields.FieldByName("FIELDKEY").SetAsString(CutCharacters(row.FieldKey, KeySize));
  FExportFields.FieldByName("FIELDCAPTION")
      .SetAsString(CutCharacters(GetExportFieldCaption(FAllFields, row.FieldKey, row.FieldKey), CaptionSize));
  FExportFields.FieldByName("ACTIVE").SetAsBoolean(row.Active);
  FExportFields.FieldByName("MAPPINGKEY").SetAsString(CutCharacters(row.MappingKey, KeySize));
  FExportFields.FieldByName("MAPPINGCAPTION")
      .SetAsString(GetExportFieldCaption(FMappingDefs, row.MappingKey, CustomValueCaption));
  FExportFields.FieldByName("CUSTOMVALUE").SetAsString(CutCharacters(row.CustomValue, CustomValueSize));
}

TExportFieldRow TExportFieldConfigController::ReadRow(int recNo) const {
  const TRecord record = FExportFields.Row(recNo - 1);
  return TExportFieldRow::Create(record.AsString("FIELDKEY"), record.AsString("MAPPINGKEY"),
                                 record.AsBoolean("ACTIVE"), record.AsString("CUSTOMVALUE"));
}

// The captions must be in place before this call, because they overwrite whatever keys the record
// held. A listed caption gives its listed key. An unlisted field caption gives its own first 20
// characters, and an unlisted mapping caption gives an empty key, which marks a custom value.
void TExportFieldConfigController::PostWithKeys() {
  const std::string caption = FExportFields.FieldByName("FIELDCAPTION").AsString();
  FExportFields.FieldByName("FIELDKEY")
      .SetAsString(GetExportFieldKey(FAllFields, caption, CutCharacters(caption, KeySize)));
  FExportFields.FieldByName("MAPPINGKEY")
      .SetAsString(GetExportFieldKey(FMappingDefs, FExportFields.FieldByName("MAPPINGCAPTION").AsString(), ""));
  FExportFields.Post();
}

void TExportFieldConfigController::LoadRows(const std::vector<TExportFieldRow>& rows) {
  FExportFields.BeginUpdate();
  try {
    FExportFields.EmptyDataSet();
    for (const TExportFieldRow& row : rows) {
      FExportFields.Append();
      FExportFields.FieldByName("SEQ").SetAsInteger(FExportFields.RecordCount() + 1);
      WriteRow(row);
      PostWithKeys();
    }
    FExportFields.First();
  } catch (...) {
    // The update begun above is ended on the error path too, before the exception goes on to the
    // caller.
    FExportFields.EndUpdate();
    throw;
  }
  FExportFields.EndUpdate();
}

void TExportFieldConfigController::Append() {
  // An edit still open is posted first, so that it is finished before the new record is started.
  if (FExportFields.State() != TDataSetState::Browse) FExportFields.Post();
  // Counted before the new record exists: with three records the new one gets 4.
  const int seq = FExportFields.RecordCount() + 1;
  FExportFields.Append();
  FExportFields.FieldByName("SEQ").SetAsInteger(seq);
  FExportFields.FieldByName("FIELDCAPTION").SetAsString("");
  FExportFields.FieldByName("ACTIVE").SetAsBoolean(true);
  FExportFields.FieldByName("MAPPINGCAPTION").SetAsString(CustomValueCaption);
  FExportFields.FieldByName("CUSTOMVALUE").SetAsString("0");
  PostWithKeys();
}

void TExportFieldConfigController::Delete() {
  if (FExportFields.IsEmpty()) return;
  FExportFields.Delete();
  Renumber();
}

void TExportFieldConfigController::Renumber() {
  // Renumbering moves the cursor, so the current record is remembered here and restored at the
  // end.
  const std::uint64_t current = FExportFields.Bookmark();
  for (int recNo = 1; recNo <= FExportFields.RecordCount(); ++recNo) {
    // Records that already have the right number are not touched. After the second of four is
    // deleted, 1, 3, 4 remain: the first is skipped and the other two become 2 and 3.
    if (FExportFields.Row(recNo - 1).AsLargeInt("SEQ") == recNo) continue;
    FExportFields.SetRecNo(recNo);
    FExportFields.Edit();
    FExportFields.FieldByName("SEQ").SetAsInteger(recNo);
    FExportFields.Post();
  }
  if (current != 0) FExportFields.GotoBookmark(current);
}

bool TExportFieldConfigController::CanMoveUp() const { return FExportFields.RecNo() > 1; }

bool TExportFieldConfigController::CanMoveDown() const {
  // The lower bound keeps a table without a current record from counting as movable.
  return FExportFields.RecNo() >= 1 && FExportFields.RecNo() < FExportFields.RecordCount();
}

void TExportFieldConfigController::Swap(int recNo, int otherRecNo) {
  // Both rows are read before either is written, otherwise the first write would destroy the
  // content the second one needs.
  const TExportFieldRow row = ReadRow(recNo);
  const TExportFieldRow other = ReadRow(otherRecNo);
  EditRecord(recNo);
  WriteRow(other);
  PostWithKeys();
  // The other position is edited last so that the cursor ends on the moved row. Moving up from 3
  // puts the old row 2 in place 3, then the old row 3 in place 2, and record 2 is current.
  EditRecord(otherRecNo);
  WriteRow(row);
  PostWithKeys();
}

void TExportFieldConfigController::MoveUp() {
  if (!CanMoveUp()) return;
  const int recNo = FExportFields.RecNo();
  Swap(recNo, recNo - 1);
}

void TExportFieldConfigController::MoveDown() {
  if (!CanMoveDown()) return;
  const int recNo = FExportFields.RecNo();
  Swap(recNo, recNo + 1);
}

void TExportFieldConfigController::EditRecord(int recNo) {
  FExportFields.SetRecNo(recNo);
  FExportFields.Edit();
}

void TExportFieldConfigController::SetFieldCaption(int recNo, const std::string& caption) {
  EditRecord(recNo);
  FExportFields.FieldByName("FIELDCAPTION").SetAsString(CutCharacters(caption, CaptionSize));
  PostWithKeys();
}

void TExportFieldConfigController::SetMappingCaption(int recNo, const std::string& caption) {
  EditRecord(recNo);
  // CUSTOMVALUE is not cleared, so it is still there if the user switches back to the custom
  // value.
  FExportFields.FieldByName("MAPPINGCAPTION").SetAsString(CutCharacters(caption, CaptionSize));
  PostWithKeys();
}

void TExportFieldConfigController::SetActive(int recNo, bool active) {
  EditRecord(recNo);
  FExportFields.FieldByName("ACTIVE").SetAsBoolean(active);
  PostWithKeys();
}

bool TExportFieldConfigController::CanEditCustomValue(int recNo) const {
  // The range check lets the grid ask about a row that does not exist and simply get false.
  if (recNo < 1 || recNo > FExportFields.RecordCount()) return false;
  return SameTextAscii(FExportFields.Row(recNo - 1).AsString("MAPPINGCAPTION"), CustomValueCaption);
}

bool TExportFieldConfigController::SetCustomValue(int recNo, const std::string& value) {
  if (!CanEditCustomValue(recNo)) return false;
  EditRecord(recNo);
  FExportFields.FieldByName("CUSTOMVALUE").SetAsString(CutCharacters(value, CustomValueSize));
  PostWithKeys();
  return true;
}

bool TExportFieldConfigController::CheckBeforeSave() {
  // An edit still open is posted with its keys first, so that the check sees it. The scan then
  // reads by position and does not move the cursor; an empty table fails like one with no active
  // record.
  if (FExportFields.State() != TDataSetState::Browse) PostWithKeys();
  for (int position = 0; position < FExportFields.RecordCount(); ++position)
    if (FExportFields.Row(position).AsBoolean("ACTIVE")) return true;
  PosMessageDlg(NoActiveFieldText, mtWarning, mbOK);
  return false;
}

std::vector<TExportFieldRow> TExportFieldConfigController::ResultRows() {
  // Posts an open edit as well, so the rows include the last change even when CheckBeforeSave was
  // not called before.
  if (FExportFields.State() != TDataSetState::Browse) PostWithKeys();
  std::vector<TExportFieldRow> rows;
  for (int recNo = 1; recNo <= FExportFields.RecordCount(); ++recNo) rows.push_back(ReadRow(recNo));
  return rows;
}
