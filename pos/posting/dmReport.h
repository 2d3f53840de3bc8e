#pragma once

#include <DateTime.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMemDataSet;

// The report templates of the local table POS_REPORT, one row per template name, and the few
// questions receipt and closing-report printing ask of the sales and counter tables. Class
// methods only: each runs one statement on the shared connection with every value bound as a
// parameter and no transaction of its own. Database errors are not caught (EDatabaseError); a name
// or id without a row is no error. UI thread only.
class TdmReport {
public:
  // The template's content, or none when the row is missing or its TEMPLATE is null; dataMap gets
  // the row's DATAMAP, empty when there is no row.
  static std::optional<std::string> GetTemplate(const std::string& templateName, std::string& dataMap);
  // The printer stored for the template: empty without a row or for a null; a stored "Default
  // Device" (any case) gives the DefaultDevice value of [HardwareSetting], which may be empty.
  static std::string GetPrinterForTemplate(const std::string& templateName);
  // Replaces the rows of `table` (made with REPORTNAME, DATAMAP, PRINTER when inactive) with the
  // templates of the seven report types, by type and name.
  static void GetAllTemplates(TMemDataSet& table);
  static std::vector<std::string> GetTemplateListByDataMap(const std::string& dataMap);
  // Names of the rows with content of their own.
  static std::vector<std::string> GetCustomTemplates();
  // Names compare exactly: another letter case is another template.
  static bool TemplateExists(const std::string& templateName);
  static bool IsDefaultTemplate(const std::string& templateName);

  static void SaveTemplatePrinter(const std::string& templateName, const std::string& printer);
  // Updates content and DATAMAP of an existing name (printer and GUID kept, ROWVER raised), or
  // inserts a row with a new GUID, GROUPLEVEL 0, ENGINE 2, ROWVER 0 and the printer.
  static void SaveTemplate(const std::string& templateName, const std::string& dataMap, const std::string& printer,
                           const std::string& content);
  // Saves a copy under newName (empty content for a source without any); nothing without a source.
  static void CloneTemplate(const std::string& sourceName, const std::string& newName);
  static void RenameTemplate(const std::string& oldName, const std::string& newName);
  static void DeleteTemplate(const std::string& templateName);

  // The highest PRINTPCS among the sale's payment methods; 1 when the sale has none.
  static int GetReceiptCopies(const std::string& docNo);
  static bool HasKickDrawerPayment(const std::string& docNo);
  // No row: empty number and zero times; an open session's closeAt is zero. Times are local.
  static void GetCounterDetail(std::int64_t counterId, std::string& counterNo, TDateTime& openAt, TDateTime& closeAt);
  // Closed sessions lying wholly inside the local range [from, to], earliest opening first.
  static std::vector<std::int64_t> GetCtrLogIdsByDate(TDateTime from, TDateTime to);
  // Whether a closed session was opened inside the local range [from, to].
  static bool HasBatchReportData(TDateTime from, TDateTime to);
  static bool HasCounterReportData(std::int64_t counterId);
};
