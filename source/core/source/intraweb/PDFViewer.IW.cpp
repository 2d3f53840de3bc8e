/*
 * Opens the viewer through the session's form controller, which calls the lambda when it needs a
 * new page; AsViewer checks the interface before that page is filled and again on the page
 * OpenForm returns.
 */
#include "PDFViewer.IW.h"

#include "Common.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"

namespace {

IIWPDFViewer& AsViewer(TIWAppForm& page) {
  auto* viewer = dynamic_cast<IIWPDFViewer*>(&page);
  IWAssert(viewer != nullptr, "PDFViewer.IW", "the PDF viewer page does not implement IIWPDFViewer");
  return *viewer;
}

}  // namespace

IIWPDFViewer& TIWPDFViewer::Open(const std::string& aURL, const std::string& aFileName) {
  TIWAppForm& page = CurrentFormController()->OpenForm(c_FormID, [&](const std::string& id) {
    std::unique_ptr<TIWAppForm> viewer = TIWFormFactory::New(id, nullptr);
    AsViewer(*viewer).SetURL(aURL).SetFileName(aFileName);
    return viewer;
  });
  return AsViewer(page);
}
