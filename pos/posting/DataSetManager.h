#pragma once

#include <string>

class TReport;

// The report datasets of a run, as the runner needs them: preparing the sales data of a receipt
// and handing the enabled named datasets to a report. Filled by the report datasets of the
// program; the runner holds it, never owns it.
class TDataSetManager {
public:
  virtual ~TDataSetManager() = default;
  // Replaces the report's dataset list with the enabled named datasets, each added unless the
  // report already holds an object of that name (the template's own dataset wins).
  virtual void RegisterDatasetsToReport(TReport& report) = 0;
  // The sales datasets of one document; eivRequestLink false leaves the request link empty.
  virtual void PrepareSalesData(const std::string& docNo, bool eivRequestLink) = 0;
};
