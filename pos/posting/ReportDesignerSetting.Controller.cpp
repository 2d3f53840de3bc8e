/*
 * Keeps an in-memory list of report templates and runs the page's actions on the one whose name is
 * focused. Focus is held as a name, not a row, so it survives the reload that follows each
 * completed action. Delete, Rename and Clone change the store first, then the focused name, then
 * call Load; Delete and Rename also rewrite the configuration keys that name the template. Names
 * are compared without regard to ASCII case throughout.
 */
#include "ReportDesignerSetting.Controller.h"

#include "ReportTypes.h"
#include "dmReport.h"

#include <AppConfig.h>
#include <AsciiText.h>
#include <PosDialogs.h>

namespace {

// Blank text has to return early, because substr would throw on npos. For "  A B " the first kept
// index is 2 and the last is 4, which gives length 3.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TReportDesignerSettingController::TReportDesignerSettingController(TReportDesignerSettingServices services)
    : FServices(std::move(services)) {}

// Without a focused name the cursor goes to the first row but FFocused stays empty, so Edit,
// Delete, Rename and Clone do nothing until Focus is called.
void TReportDesignerSettingController::Load() {
  TdmReport::GetAllTemplates(FTemplates);
  if (!FFocused.empty()) Focus(FFocused);
  else FTemplates.First();
}

std::string TReportDesignerSettingController::CountText() const {
  const int count = FTemplates.Active() ? FTemplates.RecordCount() : 0;
  return std::to_string(count) + " Report" + (count > 1 ? "s" : "");
}

std::vector<std::string> TReportDesignerSettingController::PrinterItems() const {
  std::vector<std::string> items{"Default Device"};
  if (FServices.InstalledPrinters)
    for (const std::string& printer : FServices.InstalledPrinters()) items.push_back(printer);
  return items;
}

std::string TReportDesignerSettingController::ReportTypeText(const std::string& dataMap) {
  return ReportTypeDisplayName(dataMap);
}

// While the list is not loaded the name is only remembered, and the next Load applies it. On a
// match the loop returns with the cursor on that row; otherwise the first row and its name take
// over, or an empty name if there are no rows.
void TReportDesignerSettingController::Focus(const std::string& name) {
  FFocused = name;
  if (!FTemplates.Active()) return;
  for (FTemplates.First(); !FTemplates.Eof(); FTemplates.Next())
    if (SameTextAscii(FTemplates.FieldByName("REPORTNAME").AsString(), name)) return;
  FTemplates.First();
  FFocused = FTemplates.IsEmpty() ? "" : FTemplates.FieldByName("REPORTNAME").AsString();
}

void TReportDesignerSettingController::ChangePrinter(const std::string& templateName, const std::string& printer) {
  if (templateName.empty() || printer.empty()) return;
  TdmReport::SaveTemplatePrinter(templateName, printer);
}

// Reads rows by index, which leaves the cursor of the list where it is.
std::string TReportDesignerSettingController::FocusedDataMap() const {
  for (int i = 0; i < FTemplates.RecordCount(); ++i)
    if (SameTextAscii(FTemplates.Row(i).AsString("REPORTNAME"), FFocused)) return FTemplates.Row(i).AsString("DATAMAP");
  return "";
}

// The first handler for a type wins; a type without a handler does nothing.
void TReportDesignerSettingController::RunDesign(const std::string& dataMap) {
  for (const TDataMapHandler& handler : FHandlers)
    if (SameTextAscii(handler.DataMap, dataMap)) {
      if (handler.DesignProc) handler.DesignProc();
      break;
    }
}

void TReportDesignerSettingController::New() {
  std::string dataMap;
  if (!FServices.SelectReportType || !FServices.SelectReportType(dataMap)) return;
  RunDesign(dataMap);
  Load();
}

void TReportDesignerSettingController::Edit() {
  if (FFocused.empty()) return;
  RunDesign(FocusedDataMap());
  Load();
}

// Checks the loaded list, not the database.
bool TReportDesignerSettingController::NameTaken(const std::string& name) const {
  for (int i = 0; i < FTemplates.RecordCount(); ++i)
    if (SameTextAscii(FTemplates.Row(i).AsString("REPORTNAME"), name)) return true;
  return false;
}

void TReportDesignerSettingController::Delete() {
  if (FFocused.empty()) return;
  const std::string name = FFocused;
  if (PosMessageDlg("Are you sure you want to delete this record?\n[" + name + "]", mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  // The next template in stored order (type, then name) takes the focus.
  std::string next;
  // Must run while the deleted row is still listed. With A, B, C, deleting B focuses C; deleting C
  // leaves `next` empty and Load goes to the first row.
  for (int i = 0; i + 1 < FTemplates.RecordCount(); ++i)
    if (SameTextAscii(FTemplates.Row(i).AsString("REPORTNAME"), name)) next = FTemplates.Row(i + 1).AsString("REPORTNAME");
  TdmReport::DeleteTemplate(name);
  // Several types may name the same template, so each key is checked. This comes after the
  // deletion, so a database error leaves the keys as they were.
  for (const TReportType& type : ReportTypes)
    if (SameTextAscii(ReadConfig(TemplateSection, type.IniKey, ""), name))
      WriteConfig(TemplateSection, type.IniKey, type.DefaultTemplate);
  FFocused = next;
  Load();
}

void TReportDesignerSettingController::Rename() {
  if (FFocused.empty() || !FServices.InputBox) return;
  const std::string oldName = FFocused;
  std::string answer = oldName;
  if (!FServices.InputBox("Rename Report", "Enter new name", answer)) return;
  answer = Trimmed(answer);
  // A change of case alone also stops here; otherwise NameTaken would match the template against
  // itself and report it as existing.
  if (answer.empty() || SameTextAscii(answer, oldName)) return;
  if (NameTaken(answer)) {
    PosMessageDlg("Report name \"" + answer + "\" already exists!", mtError, mbOK);
    return;
  }
  TdmReport::RenameTemplate(oldName, answer);
  for (const TReportType& type : ReportTypes)
    if (SameTextAscii(ReadConfig(TemplateSection, type.IniKey, ""), oldName)) WriteConfig(TemplateSection, type.IniKey, answer);
  FFocused = answer;
  Load();
}

void TReportDesignerSettingController::Clone() {
  if (FFocused.empty() || !FServices.InputBox) return;
  std::string answer = FFocused + " (Copy)";
  if (!FServices.InputBox("Clone Report", "Enter new name", answer)) return;
  answer = Trimmed(answer);
  if (answer.empty()) return;
  if (NameTaken(answer)) {
    PosMessageDlg("Report name \"" + answer + "\" already exists!", mtError, mbOK);
    return;
  }
  TdmReport::CloneTemplate(FFocused, answer);
  // Only the focus moves to the copy; the configuration keys keep naming the original.
  FFocused = answer;
  Load();
}
