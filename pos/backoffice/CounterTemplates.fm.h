#pragma once

#include <string>

class QCheckBox;
class QComboBox;

// Fills a counter dialog's template list with the report kind's templates (see CounterTemplates.h),
// selects the stored choice, stores a new choice at once, and enables the list only while the
// print box is ticked.
void SetUpTemplateCombo(QComboBox* combo, QCheckBox* printBox, const std::string& iniKey);
