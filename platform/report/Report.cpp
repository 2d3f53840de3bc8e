#include "Report.h"

#include "ReportLayout.h"
#include "TemplateReader.h"

#include <Script.h>

#include <algorithm>
#include <istream>
#include <iterator>

namespace {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

// The "Report" variable of template scripts. Its members arrive with the script functions that
// the program registers on the host.
class TReportScriptObject : public IScriptObject {
public:
  explicit TReportScriptObject(TReport& report) : FReport(report) {}
  std::string ClassName() const override { return "TReport"; }
  TScriptValue CallMethod(const std::string& name, const std::vector<TScriptValue>&) override {
    throw EScriptError("Unknown method '" + name + "' of TReport");
  }
  TScriptValue GetProperty(const std::string& name) override {
    if (SameText(name, "Name")) return TScriptValue(FReport.TemplateName());
    return IScriptObject::GetProperty(name);
  }

private:
  TReport& FReport;
};

}  // namespace

TReport::TReport() : FScriptHost(std::make_unique<TScriptHost>()) {
  FScriptHost->SetVariable("Report", TScriptValue(std::shared_ptr<IScriptObject>(std::make_shared<TReportScriptObject>(*this))));
}

TReport::~TReport() = default;

void TReport::Clear() {
  FTemplateName.clear();
  FPages.clear();
  FDataSets.clear();
  FOwnDataSets.clear();
  FScriptText.clear();
  FScript.reset();
  FPrepared = {};
}

void TReport::LoadFromString(const std::string& xml, const std::string& templateName) {
  Clear();
  TReportTemplate content = ReadReportTemplate(xml, templateName);
  FTemplateName = templateName;
  FPages = std::move(content.Pages);
  FOwnDataSets = std::move(content.DataSets);
  FScriptText = std::move(content.Script);
  for (const auto& dataSet : FOwnDataSets)
    if (dataSet->Enabled) FDataSets.push_back(dataSet.get());
}

void TReport::LoadFromStream(std::istream& in, const std::string& templateName) {
  LoadFromString(std::string(std::istreambuf_iterator<char>(in), {}), templateName);
}

TReportDataSet* TReport::FindDataSet(const std::string& userName) const {
  for (TReportDataSet* dataSet : FDataSets)
    if (SameText(dataSet->DisplayName(), userName)) return dataSet;
  return nullptr;
}

std::vector<TReportComponent*> TReport::AllObjects() const {
  std::vector<TReportComponent*> objects;
  for (const auto& dataSet : FOwnDataSets) objects.push_back(dataSet.get());
  for (const auto& page : FPages) {
    objects.push_back(page.get());
    for (const auto& band : page->Bands) {
      objects.push_back(band.get());
      for (const auto& view : band->Views) objects.push_back(view.get());
    }
  }
  return objects;
}

TReportComponent* TReport::FindObject(const std::string& name) const {
  for (TReportComponent* object : AllObjects())
    if (object->Name == name) return object;
  return nullptr;
}

std::vector<TReportDataSet*> TReport::TemplateDataSets() const {
  std::vector<TReportDataSet*> dataSets;
  for (const auto& dataSet : FOwnDataSets) dataSets.push_back(dataSet.get());
  return dataSets;
}

TReportDataSet& TReport::AddTemplateDataSet(std::unique_ptr<TReportDataSet> dataSet) {
  FOwnDataSets.push_back(std::move(dataSet));
  return *FOwnDataSets.back();
}

const TScript& TReport::Script() {
  if (!FScript) {
    try {
      FScript = std::make_unique<TScript>(FScriptText);
    } catch (const EScriptError& e) {
      throw EReportError("Report template '" + FTemplateName + "': script: " + e.what());
    }
  }
  return *FScript;
}

bool TReport::HasScriptProcedure(const std::string& name) {
  return Script().HasProcedure(name);
}

void TReport::RunScriptProcedure(const std::string& name) {
  const TScript& script = Script();
  try {
    script.Call(name, *FScriptHost);
  } catch (const EScriptError& e) {
    throw EReportError("Report template '" + FTemplateName + "': script: " + e.what());
  }
}

void TReport::PrepareReport() {
  FPrepared = {};
  FPrepared = LayoutReport(*this, FReportTime.isValid() ? FReportTime : QDateTime::currentDateTime());
}
