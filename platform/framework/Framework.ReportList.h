#pragma once

#include <string>

namespace Framework {

// One report template a page may print, as the report service lists them: the name shown to the
// user, the template's key and the template itself.
struct TReportItemEx {
  std::string ReportName;
  int ReportKey = 0;
  std::string Template;
};

}  // namespace Framework
