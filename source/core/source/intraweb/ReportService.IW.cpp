/*
 * Builds report pages on demand. Open asks the current form controller for a page under the
 * parameter frame's id, and the callback it passes creates that page, hands it the processor,
 * datamap and title, then attaches the parameter frame and, when one is named, the data frame
 * through AddFrame.
 */
#include "ReportService.IW.h"

#include "Common.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"
#include "Frame.Factory.IW.h"

namespace {

const char* const c_Unit = "ReportService.IW";

// A frame of the registry placed on the page and owned by it, as the contract type I.
template <class I>
I& AddFrame(TIWAppForm& page, const std::string& id, const char* name, const char* missing) {
  std::unique_ptr<TFrame> frame = TIWFrameFactory::New(id, &page, &page);
  I* contract = dynamic_cast<I*>(frame.get());
  // Checked before Own, so a frame of the wrong type is still held by the unique_ptr and is
  // destroyed when the assertion throws.
  IWAssert(contract != nullptr, c_Unit, missing);
  frame->Name = name;
  page.Own(std::move(frame));
  return *contract;
}

}  // namespace

TIWAppForm& TIWReportForm::Open(const std::string& aParamForm, const std::string& aDataForm,
                                const std::string& aDataProcessor, const std::string& aDatamap,
                                const std::string& aTitle) {
  // The callback borrows Open's arguments by reference, so it must run before Open returns.
  return CurrentFormController()->OpenForm(aParamForm, [&](const std::string&) {
    std::unique_ptr<TIWAppForm> page = TIWFormFactory::New(c_FormID, nullptr);
    // The session finds the report again by its parameter frame.
    page->HelpKeyword = aParamForm;
    auto* report = dynamic_cast<IIWReportForm*>(page.get());
    IWAssert(report != nullptr, c_Unit, "the report page does not implement IIWReportForm");
    report->SetDataProcessor(aDataProcessor);
    report->SetDatamap(aDatamap);
    report->SetTitle(aTitle);
    report->SetParamForm(AddFrame<IIWParamForm>(*page, aParamForm, "PF", "the parameter frame does not implement IIWParamForm"));
    if (!aDataForm.empty())
      report->SetDataForm(AddFrame<IIWDataForm>(*page, aDataForm, "DF", "the data frame does not implement IIWDataForm"));
    return page;
  });
}
