/*
 * Ties each report kind to a template held in the program's resources and to a fixed GUID, and
 * writes the missing ones to the report table. A kind is found by its DataMap, while the store is
 * checked by template name. Seeding can be repeated, since names already present are skipped.
 */
#include "DefaultTemplates.h"

#include "ReportTypes.h"
#include "dmReport.h"

#include <DBTable.h>
#include <HelperFunction.h>
#include <Resources.h>

#include <cstring>
#include <stdexcept>

namespace {

struct TDefaultTemplate {
  const char* DataMap;
  const char* Resource;
  const char* Guid;
};

// One per report kind, in the order of ReportTypes.
const TDefaultTemplate DefaultTemplates[] = {
    {"{C0E3E293-A2E3-4E27-AE0E-A118E9817D50}", "RECEIPT_80MM", "{9FFAAB34-1AA2-4E51-88EF-8A7896BE9A52}"},
    {"{D8284BB4-B40A-46C8-91CD-74DBDF1558AE}", "HOLD_BILL_80MM", "{3CEE84DE-1722-4C46-94EF-2E2C5B929519}"},
    {"{79F9DC74-48B8-437C-A5DA-359B8657357C}", "BARCODE_LABELS", "{E130F14F-FD98-4C74-A6E4-43314706A5EF}"},
    {"{2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D6}", "OPEN_COUNTER", "{8263ADEB-C716-452E-A415-C29F1A6A3F4B}"},
    {"{D1120030-CFB3-4836-935F-917D6771652F}", "CASH_IN_OUT", "{6616B1D3-555F-403A-ADD8-77CAD58BFE15}"},
    {"{8BF88104-48DF-43CF-91FF-47D598ADEB2A}", "CLOSE_COUNTER_BY_ID", "{BEEA66B7-3F85-4F31-9AEC-FB785395D576}"},
    {"{24A79BF6-0C59-4B26-99EE-08EC89BD3714}", "CLOSE_COUNTER_BY_DATE", "{5341C502-536E-4D93-B4F3-2A39EC6364CA}"},
};

const TDefaultTemplate& DefaultOf(const TReportType& type) {
  // The comparison is exact, so the braces and letter case of a DataMap must be the same here and
  // in ReportTypes.
  for (const TDefaultTemplate& entry : DefaultTemplates)
    if (std::strcmp(entry.DataMap, type.DataMap) == 0) return entry;
  // A kind added to ReportTypes without a row above ends here, as soon as its content or GUID is
  // asked for.
  throw std::logic_error(std::string("No default template for report type ") + type.DisplayName);
}

}  // namespace

std::string DefaultTemplateContent(const TReportType& type) {
  return std::string(LoadResourceData(DefaultOf(type).Resource, "POS_TEMPLATE"));
}

std::string DefaultTemplateGuid(const TReportType& type) { return DefaultOf(type).Guid; }

int SeedDefaultTemplates() {
  int written = 0;
  for (const TReportType& type : ReportTypes) {
    if (TdmReport::TemplateExists(type.DefaultTemplate)) continue;
    auto query = NewQuery();
    // The values are bound as parameters, so template text with quotes or line breaks needs no
    // escaping. Each insert runs by itself, and this function opens no transaction around the
    // loop. If one throws, the remaining kinds are not tried, and the next run picks up those
    // still absent.
    query->SetSQL("INSERT INTO " + TDBTable::POS_REPORT +
                  " (GUID, REPORTNAME, DATAMAP, PRINTER, GROUPLEVEL, TEMPLATE, ENGINE, ROWVER)\n"
                  "VALUES (:GUID, :REPORTNAME, :DATAMAP, NULL, 0, :TEMPLATE, 2, 0)");
    query->ParamByName("GUID").SetString(DefaultTemplateGuid(type));
    query->ParamByName("REPORTNAME").SetString(type.DefaultTemplate);
    query->ParamByName("DATAMAP").SetString(type.DataMap);
    query->ParamByName("TEMPLATE").SetBlob(DefaultTemplateContent(type));
    query->ExecSQL();
    ++written;
  }
  return written;
}
