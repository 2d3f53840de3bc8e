#pragma once

#include <string>

// Implemented by the PDF viewer page.
class IIWPDFViewer {
public:
  virtual ~IIWPDFViewer() = default;
  virtual IIWPDFViewer& SetFileName(const std::string& aFileName) = 0;
  virtual IIWPDFViewer& SetURL(const std::string& aURL) = 0;
};

class TIWPDFViewer {
public:
  static constexpr const char* c_FormID = "PDFViewer.fm.IW";

  // Opens the session's PDF viewer page on aURL, shown under aFileName. When the viewer is already
  // open it is only made active: the caller sets the new URL and name through the result. Throws
  // std::runtime_error when no viewer page is registered, and EIWAssertion ("PDFViewer.IW") when
  // the registered page is no IIWPDFViewer.
  static IIWPDFViewer& Open(const std::string& aURL, const std::string& aFileName);
};
