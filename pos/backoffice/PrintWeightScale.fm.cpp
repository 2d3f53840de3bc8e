/*
 * Shows the weight-scale preview in an editable grid, with the separator choice, the field-map
 * editor and an export menu above it. The page keeps only widgets; choices and data live in the
 * controller, whose dataset the grid displays directly. Each show event rebuilds the preview and
 * then restores the grid layout, and the destructor stores that layout again. Because grid and
 * controller share the dataset, the grid is detached whenever the dataset is rebuilt or about to
 * go.
 */
#include "PrintWeightScale.fm.h"

#include "ExportFieldConfig.fm.h"
#include "WeightScaleExport.h"

#include <AppConfig.h>
#include <DataGrid.h>
#include <ImageResources.h>
#include <NameTables.h>
#include <WindowParts.h>

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const GridViewName = "gvItemWSList";

// The save dialog owned by the page; the filter "Caption (*.ext)|*.ext" shows as its caption.
TWeightScaleServices ProgramServices(QWidget* page, TWeightScaleServices services) {
  // Fills in only the functions the caller left empty, so a test can replace one and keep the
  // other.
  if (!services.SaveDialog)
    services.SaveDialog = [page](const std::string& filter, const std::string& defaultExt, const std::string& folder,
                                 const std::string& fileName, std::string& path) {
      QFileDialog dialog(page);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // Qt wants only the part before the bar: "CSV Files (*.csv)|*.csv" becomes "CSV Files
      // (*.csv)". A filter without a bar is used whole.
      dialog.setNameFilter(QString::fromStdString(filter.substr(0, filter.find('|'))));
      dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
      dialog.setDirectory(QString::fromStdString(folder));
      dialog.selectFile(QString::fromStdString(fileName));
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
      // Set only after acceptance; on cancel the caller's path stays as it was.
      path = dialog.selectedFiles().first().toStdString();
      return true;
    };
  if (!services.ConfigureFields)
    services.ConfigureFields = [page](const std::vector<TExportFieldRow>& current,
                                      const std::vector<TExportFieldRow>& defaults,
                                      std::vector<TExportFieldRow>& result) {
      return TfrmExportFieldConfig::Execute({ScaleFields().begin(), ScaleFields().end()},
                                            {ItemFields().begin(), ItemFields().end()}, current, defaults, result,
                                            page);
    };
  return services;
}

}  // namespace

// `this` goes to ProgramServices while the members are still being built. That works because it is
// only captured as the parent of later dialogs, not used here.
TfrmWeightScale::TfrmWeightScale(QWidget* owner, TWeightScaleServices services)
    : TBaseForm(owner), FController(ProgramServices(this, std::move(services))) {
  setObjectName("frmWeightScale");
  setWindowTitle("Print Weight Scale");

  cbxSeparator = new QComboBox(this);
  for (const char* text : TWeightScaleController::SeparatorTexts) cbxSeparator->addItem(text);
  edtCustomSeparator = NewTextBox(this);
  edtCustomSeparator->setMaximumWidth(120);
  edtCustomSeparator->hide();
  btnConfigureFields = NewButton(this, "Configure");
  btnExport = NewPrimaryButton(this, "Export");
  btnExport->setIcon(ImageIcon("DROPDOWN"));
  btnExport->setLayoutDirection(Qt::RightToLeft);  // the glyph right of the caption

  pmExportFormat = new QMenu(this);
  miExportXls = pmExportFormat->addAction("Export to Microsoft Excel 97-2003 Workbook'(*.xls)");
  miExportXlsx = pmExportFormat->addAction("Export to Microsoft Excel Workbook (*.xlsx)");
  miExportTxt = pmExportFormat->addAction("Export to Text file (*.txt)");
  miExportCsv = pmExportFormat->addAction("Export to CSV file (*.csv)");
  const std::pair<QAction*, int> formats[] = {
      {miExportXls, wsfXls}, {miExportXlsx, wsfXlsx}, {miExportTxt, wsfTxt}, {miExportCsv, wsfCsv}};
  // The init-capture copies the format into the lambda, since the array is gone once the
  // constructor returns.
  for (const auto& [action, format] : formats)
    connect(action, &QAction::triggered, this, [this, format = format] { FController.Export(format); });

  grItemWSList = new TDataGrid(this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(NewCaption(this, "Export Separator"));
  bar->addWidget(cbxSeparator);
  bar->addWidget(edtCustomSeparator);
  bar->addStretch(1);
  bar->addWidget(btnConfigureFields);
  bar->addWidget(btnExport);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(NewTitle(this, "Print Weight Scale"));
  layout->addLayout(bar);
  layout->addWidget(grItemWSList, 1);

  // Runs before the signals are connected, so loading the stored choice does not count as a change
  // by the user. If it fails, the message is shown and the page is still completed.
  Run([this] { FController.Create(); });
  ShowSeparator();

  connect(cbxSeparator, &QComboBox::currentIndexChanged, this, [this](int index) { SeparatorChanged(index); });
  connect(edtCustomSeparator, &QLineEdit::textChanged, this,
          [this](const QString& text) { FController.SetCustomSeparator(text.toStdString()); });
  // Rebuilding refills the rows from the query, so custom values typed into single items are
  // replaced by those of the field map. An editor that was cancelled therefore leaves the preview
  // untouched.
  connect(btnConfigureFields, &QPushButton::clicked, this, [this] {
    if (FController.ConfigureFields()) RebuildPreview();
  });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportClick(); });
}

TfrmWeightScale::~TfrmWeightScale() {
  try {
    // A page that was never shown has no restored layout, and storing its bare grid would
    // overwrite the user's saved one.
    if (FLayoutRestored) grItemWSList->StoreLayout(GetGridLayoutIniPath(), GridViewName);
  } catch (const std::exception&) {
    // The page is going; a layout that cannot be kept is not worth a message at this point.
  }
  // FController and its dataset are destroyed before the child widgets, which go with the QWidget
  // base, so the grid must let go of the dataset here.
  grItemWSList->SetDataSet(nullptr);
}

void TfrmWeightScale::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

void TfrmWeightScale::ShowSeparator() {
  // Setting the widgets from the controller must not come back as user input through
  // SeparatorChanged or SetCustomSeparator.
  const QSignalBlocker blockCombo(cbxSeparator);
  const QSignalBlocker blockEdit(edtCustomSeparator);
  cbxSeparator->setCurrentIndex(FController.SeparatorIndex());
  edtCustomSeparator->setText(QString::fromStdString(FController.CustomSeparator()));
  edtCustomSeparator->setVisible(FController.SeparatorIndex() == TWeightScaleController::scCustom);
}

void TfrmWeightScale::SeparatorChanged(int index) {
  FController.SetSeparatorIndex(index);
  const bool custom = index == TWeightScaleController::scCustom;
  // Taken before setVisible changes it. The box gets the focus only when it newly appears on a
  // visible page.
  const bool appears = custom && edtCustomSeparator->isHidden();
  edtCustomSeparator->setVisible(custom);
  if (appears && isVisible()) edtCustomSeparator->setFocus();
}

void TfrmWeightScale::ExportClick() {
  if (!FController.CanExport()) return;
  // popup returns at once; the export starts later, from the triggered signal of the chosen
  // format.
  pmExportFormat->popup(btnExport->mapToGlobal(btnExport->rect().bottomLeft()));
}

void TfrmWeightScale::RebuildPreview() {
  // The controller closes the dataset and drops its fields during the rebuild, so the grid must
  // not be reading it then.
  grItemWSList->SetDataSet(nullptr);
  Run([this] { FController.RebuildPreview(); });
  std::vector<TGridColumn> columns;
  // Columns bind by field name to EXPORT_0, EXPORT_1 and so on. Only custom-value columns can be
  // edited. After a failed rebuild the list is empty and the grid gets no columns.
  for (const TWeightScaleController::TPreviewColumn& column : FController.Columns())
    columns.push_back({.Name = column.FieldName, .FieldName = column.FieldName, .Caption = column.Caption,
                       .ReadOnly = !column.Editable});
  grItemWSList->Setup(std::move(columns), {.FindBox = false, .FilterRow = true, .Sorting = true, .Editing = true,
                                           .FitColumnsToWidth = true});
  grItemWSList->SetDataSet(&FController.ItemList());
}

void TfrmWeightScale::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // The columns must exist before a layout can be applied to them, so the rebuild comes first.
  RebuildPreview();
  Run([this] { grItemWSList->RestoreLayout(GetGridLayoutIniPath(), GridViewName); });
  // Set even when restoring failed, because Run has already handled the error; the layout is then
  // stored when the page goes.
  FLayoutRestored = true;
}
