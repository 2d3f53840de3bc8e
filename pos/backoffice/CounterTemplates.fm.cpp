/*
 * Binds a template combo box to the stored choice and to its print check box.
 */
#include "CounterTemplates.fm.h"

#include "CounterTemplates.h"

#include <QCheckBox>
#include <QComboBox>

void SetUpTemplateCombo(QComboBox* combo, QCheckBox* printBox, const std::string& iniKey) {
  const TTemplateChoice templates = LoadTemplateChoice(iniKey);
  for (const std::string& name : templates.Names) combo->addItem(QString::fromStdString(name));
  // A stored name that is not in the list gives index -1, which shows no selection.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(templates.Selected)));
  combo->setEnabled(printBox->isChecked());
  QObject::connect(printBox, &QCheckBox::toggled, combo, &QComboBox::setEnabled);
  // activated fires for user choices, not for setCurrentIndex, so filling the list writes nothing.
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo, iniKey](int) { SaveTemplateChoice(iniKey, combo->currentText().toStdString()); });
}
