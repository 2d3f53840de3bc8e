#pragma once

#include "PreparedPages.h"
#include "ReportTemplate.h"

#include <QDateTime>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TScript;
class TScriptHost;

struct TPrintOptions {
  std::string PrinterName;
  bool ShowDialog = true;  // the runner always switches it off; no dialog is ever shown here
  int Copies = 1;
};

// A report: one loaded template, the list of datasets a run reads, and the pages the last
// preparation produced. Clear and Load replace the template; the datasets the program registers stay
// owned by the program, those the template declares are owned here. Not thread-safe.
class TReport {
public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // Drops template, dataset list, script and prepared pages; the print options stay.
  void Clear();
  // Clears, then reads a template (TemplateReader.h). Throws EReportError naming the template; the
  // report is left cleared then.
  void LoadFromString(const std::string& xml, const std::string& templateName);
  void LoadFromStream(std::istream& in, const std::string& templateName);
  const std::string& TemplateName() const { return FTemplateName; }
  bool Empty() const { return FPages.empty(); }

  TPrintOptions& PrintOptions() { return FPrintOptions; }
  std::vector<std::unique_ptr<TReportPage>>& Pages() { return FPages; }

  // The datasets of the next run, by user name. Entries are not owned.
  std::vector<TReportDataSet*>& DataSets() { return FDataSets; }
  TReportDataSet* FindDataSet(const std::string& userName) const;  // ASCII case ignored

  // Components of the template: datasets it declares, pages, bands, views. By exact name.
  TReportComponent* FindObject(const std::string& name) const;
  std::vector<TReportComponent*> AllObjects() const;
  std::vector<TReportDataSet*> TemplateDataSets() const;
  // Adds a dataset to the template's own, as if the template declared it (a script's AddDataSet);
  // it lives until the template is cleared or replaced.
  TReportDataSet& AddTemplateDataSet(std::unique_ptr<TReportDataSet> dataSet);

  // The template's script, compiled on first use; throws EReportError naming the template for a
  // script that does not compile. ScriptHost is what the script reaches: "Report" and the
  // functions registered on it; callers add theirs before running a procedure.
  const TScript& Script();
  TScriptHost& ScriptHost() { return *FScriptHost; }
  bool HasScriptProcedure(const std::string& name);
  // Runs one procedure of the script; errors become EReportError naming the template.
  void RunScriptProcedure(const std::string& name);

  // The date and time [Date] and [Time] print; the current time when not set.
  void SetReportTime(const QDateTime& time) { FReportTime = time; }

  // Lays the template out over the enabled datasets of the list. Throws EReportError naming the
  // template (unknown field, bad barcode data, a failing expression).
  void PrepareReport();
  const TPreparedPages& PreparedPages() const { return FPrepared; }

private:
  std::string FTemplateName;
  TPrintOptions FPrintOptions;
  std::vector<std::unique_ptr<TReportPage>> FPages;
  std::vector<std::unique_ptr<TReportDataSet>> FOwnDataSets;
  std::vector<TReportDataSet*> FDataSets;
  std::string FScriptText;
  std::unique_ptr<TScript> FScript;
  std::unique_ptr<TScriptHost> FScriptHost;
  QDateTime FReportTime;
  TPreparedPages FPrepared;
};
