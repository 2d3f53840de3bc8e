#pragma once

#include <MemDataSet.h>

#include <functional>
#include <string>
#include <vector>

// A report type's design procedure: what "New" and "Edit" run for templates of that type.
struct TDataMapHandler {
  std::string DataMap;
  std::function<void()> DesignProc;
  static TDataMapHandler Create(std::string dataMap, std::function<void()> designProc) {
    return {std::move(dataMap), std::move(designProc)};
  }
};

// What the designer page asks of the outside, replaced in tests.
struct TReportDesignerSettingServices {
  // The installed printers in the system's order.
  std::function<std::vector<std::string>()> InstalledPrinters;
  // An input box; false when cancelled. `value` comes in as the proposal.
  std::function<bool(const std::string& title, const std::string& prompt, std::string& value)> InputBox;
  // The report-type picker; false when cancelled.
  std::function<bool(std::string& dataMap)> SelectReportType;
};

// The "Report Designer" page of the settings: every template of the seven report types with its
// type and printer. The printer is chosen per template and stored at once. The page's hidden
// actions (new, edit, delete, rename, clone) work on the focused template and keep the Template
// keys of the INI file pointing at existing templates. Messages go through PosMessageDlg;
// database errors are not caught.
class TReportDesignerSettingController {
public:
  explicit TReportDesignerSettingController(TReportDesignerSettingServices services);

  // Fills the list from the store (REPORTNAME, DATAMAP, PRINTER by type and name); the focused
  // name, when still listed, is focused again.
  void Load();
  TMemDataSet& Templates() { return FTemplates; }
  // "%d Report%s": "0 Report", "1 Report", "2 Reports".
  std::string CountText() const;
  // "Default Device" then the installed printers.
  std::vector<std::string> PrinterItems() const;
  static std::string ReportTypeText(const std::string& dataMap);

  const std::string& FocusedName() const { return FFocused; }
  void Focus(const std::string& name);

  // Stores the printer of the template; nothing for an empty name or printer.
  void ChangePrinter(const std::string& templateName, const std::string& printer);
  void New();
  void Edit();
  // Asks first; then deletes, puts every Template key naming it back to its default and focuses
  // the following template.
  void Delete();
  void Rename();
  void Clone();

  std::vector<TDataMapHandler>& Handlers() { return FHandlers; }

private:
  bool NameTaken(const std::string& name) const;
  void RunDesign(const std::string& dataMap);
  std::string FocusedDataMap() const;

  TReportDesignerSettingServices FServices;
  TMemDataSet FTemplates;
  std::string FFocused;
  std::vector<TDataMapHandler> FHandlers;
};
