/*
 * Builds a plain page holding a caption and a fixed notice, with every widget parented to the form
 * so that Qt frees them together with it.
 */
#include "ModulePlaceholder.h"

#include <AppColor.h>

#include <QLabel>
#include <QVBoxLayout>

TfrmModulePlaceholder::TfrmModulePlaceholder(QWidget* owner, const char* caption) : TBaseForm(owner) {
  setObjectName("frmModulePlaceholder");
  auto* title = new QLabel(caption, this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QString("font-size: 20pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* text = new QLabel("This module is not installed on this terminal.", this);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  auto* layout = new QVBoxLayout(this);
  // Equal stretches above and below keep the two labels in the vertical middle at any height.
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addStretch();
}
