#pragma once

#include <WebForm.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// How a report page and the frames a report is made of work together. A report is a page
// registered as "Report.fm.IW" holding a parameter frame (always) and a data frame (optional);
// the page runs the report's data processor with the parameters the user entered and prints one
// of its report templates.

namespace Framework {
class IDataProcessor;  // the framework's data processor a report runs
}

// What a parameter frame may ask for in place of the data processor and datamap given to Open.
struct TIWReportSetup {
  TIWReportSetup() = default;
  TIWReportSetup(std::string aDataProcessor, std::string aDatamap)
      : Datamap(std::move(aDatamap)), DataProcessor(std::move(aDataProcessor)) {}
  std::string Datamap;
  std::string DataProcessor;
};

// The command behind the report page's custom button; no OnExecute means no custom button.
struct TIWAction {
  std::string Caption;
  std::function<void()> OnExecute;
};

struct TIWReportAction {
  TIWReportAction() = default;
  TIWReportAction(TIWAction aAction, std::string aCss, std::string aWebFontClass)
      : Action(std::move(aAction)), Css(std::move(aCss)), WebFontClass(std::move(aWebFontClass)) {}
  TIWAction Action;
  std::string Css;
  std::string WebFontClass;
};

// The report's data frame: shows the result of the data processor.
class IIWDataForm {
public:
  virtual ~IIWDataForm() = default;
  // Whether the frame is shown. A report whose data frame is hidden and offers no action starts
  // printing as soon as its page has loaded.
  virtual bool ShowDataForm() = 0;
  // The processor has run; the frame shows its data. The processor stays the page's.
  virtual void SetDataProcessor(Framework::IDataProcessor& aDataProcessor) = 0;
};

// The report's parameter frame: what the user entered, as name and value pairs handed to the data
// processor.
class IIWParamForm {
public:
  virtual ~IIWParamForm() = default;
  virtual std::vector<std::pair<std::string, std::string>> GetParams() = 0;
};

// Optional on a parameter frame.
class IIWReportSetupProvider {
public:
  virtual ~IIWReportSetupProvider() = default;
  virtual TIWReportSetup GetReportSetup() = 0;
};

// Optional on a data frame.
class IIWReportActionProvider {
public:
  virtual ~IIWReportActionProvider() = default;
  virtual TIWReportAction GetReportAction() = 0;
};

// Implemented by the report page. The frames stay owned by the page.
class IIWReportForm {
public:
  virtual ~IIWReportForm() = default;
  virtual void SetDataForm(IIWDataForm& aDataForm) = 0;
  virtual void SetDatamap(const std::string& aDatamap) = 0;
  virtual void SetDataProcessor(const std::string& aDataProcessor) = 0;
  virtual void SetParamForm(IIWParamForm& aParamForm) = 0;
  virtual void SetTitle(const std::string& aTitle) = 0;
};

class TIWReportForm {
public:
  static constexpr const char* c_FormID = "Report.fm.IW";

  // Opens the report of the parameter frame aParamForm in the current session, or makes its open
  // page active (keeping its title and frames). A new page is registered under the id
  // aParamForm, holds the frame aParamForm named "PF" and, when aDataForm is not empty, the frame
  // aDataForm named "DF". Throws std::runtime_error for an id the form or frame registry does not
  // know (nothing is opened), and EIWAssertion ("ReportService.IW") for a page or frame that
  // does not implement its part of the contract.
  static TIWAppForm& Open(const std::string& aParamForm, const std::string& aDataForm,
                          const std::string& aDataProcessor, const std::string& aDatamap, const std::string& aTitle);
};
