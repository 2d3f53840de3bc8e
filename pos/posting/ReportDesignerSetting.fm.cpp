/*
 * Builds the template page in code and connects it to its controller. The grid shows the
 * controller's own dataset, so a reload refreshes it without attaching it again, and a printer
 * edited in the grid goes to the controller from the column's validation. Each button first
 * focuses the grid's current row, then runs one controller action and reloads the page. The grid
 * layout is restored at the end of the constructor and stored in the destructor under the same
 * section name.
 */
#include "ReportDesignerSetting.fm.h"

#include "SelectReportType.fm.h"

#include <AppConfig.h>
#include <CupsSpooler.h>
#include <DataGrid.h>
#include <ImageResources.h>
#include <SettingsPageHelpers.h>

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The "Advanced" link of the path bar.
class TClickLabel : public QLabel {
public:
  // Takes a callback instead of declaring a signal, so the class needs no Qt meta-object.
  TClickLabel(const QString& text, std::function<void()> onClick) : QLabel(text), FOnClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  // Acts on release, and for the left button only. Qt sends the release to the widget that was
  // pressed, so it fires even when the pointer has left the label by then.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && FOnClick) FOnClick();
  }

private:
  std::function<void()> FOnClick;
};

}  // namespace

TReportDesignerSettingServices TfrmReportDesignerSetting::DefaultServices() {
  TReportDesignerSettingServices services;
  // The spooler lives only for the call, so each call asks for the printers afresh.
  services.InstalledPrinters = [] {
    TCupsSpooler spooler(GetAppDataFolder() + "/PDF");
    return spooler.InstalledPrinters();
  };
  services.InputBox = [](const std::string& title, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(nullptr, QString::fromStdString(title), QString::fromStdString(prompt),
                                                 QLineEdit::Normal, QString::fromStdString(value), &ok);
    // A cancelled box leaves the caller's proposal untouched; an accepted one may be empty, which
    // the controller handles.
    if (ok) value = answer.toStdString();
    return ok;
  };
  services.SelectReportType = [](std::string& dataMap) { return TfrmSelectReportType::Execute(dataMap); };
  return services;
}

TfrmReportDesignerSetting::TfrmReportDesignerSetting(QWidget* owner, TReportDesignerSettingServices services)
    : TBaseForm(owner), FController(std::make_unique<TReportDesignerSettingController>(std::move(services))) {
  setWindowTitle("Report Designer");
  auto* layout = new QVBoxLayout(this);

  auto* path = new QHBoxLayout;
  auto* advanced = new TClickLabel("Advanced", [this] {
    // Inside a plain panel of the settings window: the panel goes behind its siblings, which
    // brings the tab's buttons back.
    if (QWidget* panel = parentWidget()) panel->lower();
    hide();
  });
  advanced->setStyleSheet("color: #0B6BCB;");
  auto* chevron = new QLabel;
  chevron->setPixmap(ImagePixmap("CHEVRON_RIGHT_PRIMARY", QSize(16, 16)));
  path->addWidget(advanced);
  path->addWidget(chevron);
  path->addWidget(new QLabel("Report Designer"));
  path->addStretch();
  layout->addLayout(path);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel("Report List");
  title->setStyleSheet("font-weight: bold;");
  FCount = new QLabel;
  header->addWidget(title);
  header->addStretch();
  header->addWidget(FCount);
  layout->addLayout(header);

  auto* body = new QHBoxLayout;
  FGrid = new TDataGrid;
  // The Validate lambda below keeps this reference, so it may run only while FController exists.
  TReportDesignerSettingController& controller = *FController;
  // One snapshot, copied into the validation lambda: a printer installed while the page is open is
  // refused until the page is built again.
  const std::vector<std::string> printers = controller.PrinterItems();
  FGrid->Setup({
                   {.Name = "colNo", .Caption = "No.", .Width = 50, .Align = TGridAlign::Center, .ReadOnly = true,
                    .Value = [](const TGridCell& cell) { return TFieldValue(std::int64_t(cell.ViewRow + 1)); }},
                   {.Name = "colReportName", .FieldName = "REPORTNAME", .Caption = "Report Name", .Width = 260, .ReadOnly = true},
                   {.Name = "colReportType", .FieldName = "DATAMAP", .Caption = "Report Type", .Width = 220, .ReadOnly = true,
                    .DisplayText = [](const TGridCell&, const std::string& text) {
                      // Only the shown text is translated; the record keeps its DATAMAP value.
                      return TReportDesignerSettingController::ReportTypeText(text);
                    }},
                   {.Name = "colPrinter", .FieldName = "PRINTER", .Caption = "Printer", .Width = 200,
                    .Validate = [&controller, printers](const TGridCell& cell, std::string& value, std::string& error) {
                      // The comparison is exact, so an empty value or different letter case is
                      // refused with the error text.
                      if (std::find(printers.begin(), printers.end(), value) == printers.end()) {
                        error = "Choose \"Default Device\" or an installed printer.";
                        return false;
                      }
                      // Storing happens during validation, which is why a choice takes effect
                      // without a save step. Only a value from the list gets this far.
                      controller.ChangePrinter(cell.Record.AsString("REPORTNAME"), value);
                      return true;
                    }},
               },
               TDataGridOptions{.FindBox = true, .Editing = true});
  body->addWidget(FGrid, 1);

  FButtons = new QWidget;
  auto* buttons = new QVBoxLayout(FButtons);
  // The order of this table is the order of the buttons. The member pointers let one click handler
  // serve all of them.
  const std::pair<const char*, void (TReportDesignerSettingController::*)()> actions[] = {
      {"Delete", &TReportDesignerSettingController::Delete}, {"Edit", &TReportDesignerSettingController::Edit},
      {"New", &TReportDesignerSettingController::New},       {"Rename", &TReportDesignerSettingController::Rename},
      {"Clone", &TReportDesignerSettingController::Clone}};
  for (const auto& [caption, action] : actions) {
    auto* button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this, [this, action] {
      // The grid's row may have moved since the last Focus, and the action works on the focused
      // name, so without this it could hit another template. unique_ptr has no `->*` operator,
      // hence the get() in the call that follows.
      if (FGrid->DataSet() && !FGrid->DataSet()->IsEmpty()) FController->Focus(FGrid->DataSet()->FieldByName("REPORTNAME").AsString());
      (FController.get()->*action)();
      // The controller has already reloaded its list after a completed action, but the count label
      // is only updated here.
      Reload();
    });
    buttons->addWidget(button);
  }
  buttons->addStretch();
  FButtons->hide();  // nothing shows these actions; only the controller reaches them
  body->addWidget(FButtons);
  layout->addLayout(body, 1);

  // The list is loaded before the grid receives it, and the layout comes last because it applies
  // to the columns Setup created.
  Reload();
  FGrid->SetDataSet(&FController->Templates());
  FGrid->RestoreLayout(GetGridLayoutIniPath(), "gvTemplateList");
}

TfrmReportDesignerSetting::~TfrmReportDesignerSetting() {
  // Nothing may leave a destructor: it is noexcept by default, and an escaping exception would end
  // the program. The grid is still alive here, because Qt deletes child widgets later, in the base
  // class destructor.
  try {
    FGrid->StoreLayout(GetGridLayoutIniPath(), "gvTemplateList");
  } catch (...) {
    // A layout file that cannot be written costs only the column widths.
  }
}

// The count is read from the loaded list, so Load has to come first.
void TfrmReportDesignerSetting::Reload() {
  FController->Load();
  FCount->setText(QString::fromStdString(FController->CountText()));
}

void RegisterReportDesignerSetting() {
  // The page becomes a child of `owner`, which then deletes it.
  RegisterClassIfMissing("TfrmReportDesignerSetting", [](QWidget* owner) -> QWidget* {
    return new TfrmReportDesignerSetting(owner, TfrmReportDesignerSetting::DefaultServices());
  });
}
