#pragma once

#include <string>
#include <vector>

// The receipt templates a counter dialog offers for one report kind, named by the kind's key of
// the [Template] section ("OpenCounterTemplate", "CashInOutTemplate", "CloseCounterByIdTemplate").
struct TTemplateChoice {
  std::vector<std::string> Names;  // the kind's templates in the store
  std::string Selected;            // the stored choice (its default written when missing)
};

// Database and INI errors propagate.
TTemplateChoice LoadTemplateChoice(const std::string& iniKey);
// Stores the choice at once.
void SaveTemplateChoice(const std::string& iniKey, const std::string& templateName);
