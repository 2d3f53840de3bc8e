#pragma once

#include "Lookup.IW.h"

#include <Framework.ReportList.h>

#include <vector>

// The reports a page may print, one row per report: "ReportIndex" (the report's position in the
// list, which the dialog hands back as the key) and "ReportName".
class TIWLP_Report : public TIWLookupProp_DS {
public:
  // Replaces the list.
  void SetReportList(std::vector<Framework::TReportItemEx> aReportList) { FReportList = std::move(aReportList); }

  std::string KeyField() const override { return "reportindex"; }
  std::string Title() const override { return "Select Report"; }
  std::shared_ptr<DataTable::Init::TDataTableInit> NewTableInit() const override;
  // A new in-memory data set; "ReportName" takes the type and size of SY_REPORT.ReportName in the
  // current session's database. Throws when the thread has no session with a database.
  std::shared_ptr<Framework::IDS> DS() override;

private:
  std::vector<Framework::TReportItemEx> FReportList;
};
