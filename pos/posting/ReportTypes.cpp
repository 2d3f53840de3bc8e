/*
 * Holds the fixed table of report kinds that template selection and display names are looked up
 * in.
 */
#include "ReportTypes.h"

// Each IniKey must match, letter for letter, the key a TReportSettings getter passes, or that
// getter returns an empty name. Lists follow the order of the rows.
const std::array<TReportType, 7> ReportTypes = {{
    {"POS Sales", "{C0E3E293-A2E3-4E27-AE0E-A118E9817D50}", "SalesTemplate", "POS Receipt - 80mm"},
    {"POS Hold Bill", "{D8284BB4-B40A-46C8-91CD-74DBDF1558AE}", "HoldBillTemplate", "POS Hold Bill - 80mm"},
    {"POS Stock Item Barcode", "{79F9DC74-48B8-437C-A5DA-359B8657357C}", "BarcodeTemplate", "POS Stock Item Barcode - Default"},
    {"POS Open Counter", "{2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D6}", "OpenCounterTemplate", "POS Open Counter"},
    {"POS Cash Flow", "{D1120030-CFB3-4836-935F-917D6771652F}", "CashInOutTemplate", "POS Cash In Out"},
    {"POS Close Counter (Per Counter)", "{8BF88104-48DF-43CF-91FF-47D598ADEB2A}", "CloseCounterByIdTemplate", "POS Close Counter - By ID"},
    {"POS Close Counter (Per Date)", "{24A79BF6-0C59-4B26-99EE-08EC89BD3714}", "CloseCounterByDateTemplate", "POS Close Counter - By Date"},
}};

// The match is exact, including letter case and braces.
std::string ReportTypeDisplayName(const std::string& dataMap) {
  for (const TReportType& type : ReportTypes)
    if (dataMap == type.DataMap) return type.DisplayName;
  return dataMap;
}
