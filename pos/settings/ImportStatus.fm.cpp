#include "ImportStatus.fm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

void ShowImportStatusBox(const std::string& details) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Import Status"),
                  QStringLiteral("Import Completed Successfully!"), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDetailedText(QString::fromStdString(details));
  box.setEscapeButton(QMessageBox::Ok);
  // The box names its expander "Show Details..."; ours reads as the status box always did.
  for (QAbstractButton* button : box.buttons())
    if (box.buttonRole(button) == QMessageBox::ActionRole) button->setText(QStringLiteral("Show Details"));
  box.exec();
}
