#pragma once

#include <BaseForm.h>

// Stands in for a module window whose subsystem is not part of this build.
class TfrmModulePlaceholder : public TBaseForm {
public:
  TfrmModulePlaceholder(QWidget* owner, const char* caption);
};
