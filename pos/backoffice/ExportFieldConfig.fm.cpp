/*
 * Shows the export field map in a grid and lets the user edit, reorder, reset and save it. The
 * model reads the controller's table directly and sends cell edits back to the controller, while
 * the delegate supplies the drop-down editors. The grid's current row and the table's current
 * record are kept in step, because the move and delete buttons act on the record. Button actions
 * go through Run, which reports errors and redraws the grid. Execute wraps it all into one modal
 * call that returns the edited rows.
 */
#include "ExportFieldConfig.fm.h"

#include <WindowParts.h>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// The working table as the grid shows it; edits go to the controller.
class TExportFieldModel : public QAbstractTableModel {
public:
  explicit TExportFieldModel(TExportFieldConfigController& controller) : FController(controller) {}

  // Appending, deleting, moving or loading can change many rows at once, so the view is told to
  // read everything again. A reset also drops the view's current cell, which the form's Refresh
  // sets again.
  void Refresh() {
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A valid parent means a child level, and a table has none, hence 0 rows there.
    return parent.isValid() ? 0 : FController.ExportFields().RecordCount();
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The number of captions has to match columnCount, since the section is used as an index
    // without a check.
    static const char* const captions[] = {"No", "Export Field", "Mapping Field", "Custom Value", "Is Active"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return captions[section];
    return {};
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // Model rows count from 0 like Row(), so the index is used as it is; the controller's edit
    // methods need row + 1.
    const TRecord record = FController.ExportFields().Row(index.row());
    const auto text = [&](const char* field) { return QString::fromStdString(record.AsString(field)); };
    switch (index.column()) {
      case TfrmExportFieldConfig::colNo:
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        if (role == Qt::DisplayRole) return text("SEQ");
        break;
      case TfrmExportFieldConfig::colExportField:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return text("FIELDCAPTION");
        break;
      case TfrmExportFieldConfig::colMappingField:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return text("MAPPINGCAPTION");
        break;
      case TfrmExportFieldConfig::colCustomValue:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return text("CUSTOMVALUE");
        break;
      case TfrmExportFieldConfig::colActive:
        // The flag is shown as a check box alone, with no text, because the other roles fall
        // through to an empty value.
        if (role == Qt::CheckStateRole) return record.AsBoolean("ACTIVE") ? Qt::Checked : Qt::Unchecked;
        break;
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
      case TfrmExportFieldConfig::colExportField:
      case TfrmExportFieldConfig::colMappingField: return flags | Qt::ItemIsEditable;
      case TfrmExportFieldConfig::colCustomValue:
        // Whether this cell can be edited depends on the mapping of its own row: with a listed
        // item value chosen it is read-only, with "Use Custom Value" it opens.
        return FController.CanEditCustomValue(index.row() + 1) ? flags | Qt::ItemIsEditable : flags;
      case TfrmExportFieldConfig::colActive: return flags | Qt::ItemIsUserCheckable;
      default: return flags;
    }
  }

  // Passes an edit to the controller, which posts the record at once. False tells the view that
  // nothing was changed, as for a wrong role, the number column, or a custom value on a row that
  // does not take one.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const int recNo = index.row() + 1;
    const std::string text = value.toString().toStdString();
    switch (index.column()) {
      case TfrmExportFieldConfig::colExportField:
        if (role != Qt::EditRole) return false;
        FController.SetFieldCaption(recNo, text);
        break;
      case TfrmExportFieldConfig::colMappingField:
        if (role != Qt::EditRole) return false;
        FController.SetMappingCaption(recNo, text);
        break;
      case TfrmExportFieldConfig::colCustomValue:
        if (role != Qt::EditRole || !FController.SetCustomValue(recNo, text)) return false;
        break;
      case TfrmExportFieldConfig::colActive:
        if (role != Qt::CheckStateRole) return false;
        FController.SetActive(recNo, value.value<Qt::CheckState>() == Qt::Checked);
        break;
      default: return false;
    }
    // The whole row is announced, not just the edited cell, because a new mapping also changes
    // whether the custom value can be edited.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
  }

private:
  TExportFieldConfigController& FController;
};

namespace {

// Drop-down lists of the two field columns: the scale fields (a name may also be typed) and the
// fixed list of mapping sources.
class TExportFieldDelegate : public QStyledItemDelegate {
public:
  TExportFieldDelegate(const TExportFieldConfigController& controller, QObject* parent)
      : QStyledItemDelegate(parent), FController(controller) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool fields = index.column() == TfrmExportFieldConfig::colExportField;
    // The remaining columns keep Qt's standard editor, so the other two methods must cope with
    // both kinds of widget.
    if (!fields && index.column() != TfrmExportFieldConfig::colMappingField)
      return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    // Typing is allowed for the export field, where unlisted names are valid; a mapping has to be
    // picked from the list.
    combo->setEditable(fields);
    for (const std::string& caption : fields ? FController.FieldCaptions() : FController.MappingCaptions())
      combo->addItem(QString::fromStdString(caption));
    return combo;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The cast gives null for an editor that is not a combo box, and the base class then handles
    // it.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const QString text = index.data(Qt::EditRole).toString();
      const int found = combo->findText(text);
      if (found >= 0) combo->setCurrentIndex(found);
      else combo->setEditText(text);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The visible text is sent rather than the item index, which makes typed and listed names
      // take the same path.
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

private:
  const TExportFieldConfigController& FController;
};

}  // namespace

// The model keeps a reference to FController, so the controller has to exist before the model and
// outlive it.
TfrmExportFieldConfig::TfrmExportFieldConfig(QWidget* owner, std::vector<TExportFieldDef> allFields,
                                             std::vector<TExportFieldDef> mappingDefs,
                                             std::vector<TExportFieldRow> defaultRows)
    : TBaseForm(owner), FController(std::move(allFields), std::move(mappingDefs), std::move(defaultRows)),
      FModel(std::make_unique<TExportFieldModel>(FController)) {
  setObjectName("frmExportFieldConfig");
  setWindowTitle("Export Weight Scale");
  resize(820, 560);

  btnMoveUp = NewButton(this, "\u25B2");
  btnMoveDown = NewButton(this, "\u25BC");
  btnAppend = NewButton(this, "+");
  btnAppend->setToolTip("Append");
  btnDelete = NewButton(this, "\u2212");
  btnDelete->setToolTip("Delete");
  // Both stay disabled until a row becomes current and the selection handler below decides which
  // moves are possible.
  btnMoveUp->setEnabled(false);
  btnMoveDown->setEnabled(false);

  lvExportFields = new QTableView(this);
  lvExportFields->setModel(FModel.get());
  lvExportFields->setItemDelegate(new TExportFieldDelegate(FController, lvExportFields));
  lvExportFields->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvExportFields->setSelectionMode(QAbstractItemView::SingleSelection);
  lvExportFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // The row order is the export order itself, so the grid must not offer a sorted view of it.
  lvExportFields->setSortingEnabled(false);
  lvExportFields->verticalHeader()->hide();
  lvExportFields->verticalHeader()->setDefaultSectionSize(32);
  lvExportFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Set after the general stretch mode, which would otherwise override it, and after setModel,
  // because the header has no sections before that.
  lvExportFields->horizontalHeader()->setSectionResizeMode(colNo, QHeaderView::Fixed);
  lvExportFields->setColumnWidth(colNo, 50);

  btnReset = new QPushButton("Reset to default", this);
  btnReset->setFlat(true);
  btnReset->setCursor(Qt::PointingHandCursor);
  KeepOwnStyle(btnReset);
  btnReset->setStyleSheet("QPushButton { border: none; color: #6B4EE1; text-decoration: underline; }");
  btnCancel = NewButton(this, "Cancel");
  btnSave = NewPrimaryButton(this, "Save");
  btnSave->setDefault(true);

  auto* topBar = new QHBoxLayout;
  for (QPushButton* button : {btnMoveUp, btnMoveDown, btnAppend, btnDelete}) {
    button->setFixedWidth(48);
    topBar->addWidget(button);
  }
  topBar->addStretch(1);
  auto* bottomBar = new QHBoxLayout;
  bottomBar->addWidget(btnReset);
  bottomBar->addStretch(1);
  bottomBar->addWidget(btnCancel);
  bottomBar->addWidget(btnSave);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->addWidget(NewTitle(this, "Configure Export Fields"));
  layout->addWidget(NewSubtitle(this, "Add or remove fields, set the export order, and choose what each column maps to."));
  layout->addLayout(topBar);
  layout->addWidget(lvExportFields, 1);
  layout->addLayout(bottomBar);

  // Connected after setModel, which gives the view a new selection model; an earlier connection
  // would stay with the old one.
  connect(lvExportFields->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The table follows the grid's current row. An invalid index, as when done() clears
            // the current cell, leaves the record where it is, and an equal position needs no
            // move, as when Refresh selects the record that is already current.
            if (current.isValid() && FController.ExportFields().RecNo() != current.row() + 1)
              FController.ExportFields().SetRecNo(current.row() + 1);
            btnMoveUp->setEnabled(FController.CanMoveUp());
            btnMoveDown->setEnabled(FController.CanMoveDown());
          });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { Run([this] { FController.MoveUp(); }); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { Run([this] { FController.MoveDown(); }); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { Run([this] { FController.Delete(); }); });
  connect(btnReset, &QPushButton::clicked, this, [this] { Run([this] { FController.ResetToDefault(); }); });
  connect(btnAppend, &QPushButton::clicked, this, [this] {
    Run([this] { FController.Append(); });
    lvExportFields->setFocus();
    // Opens the name cell of the new record at once so the user can type or pick a field; RecNo
    // counts from 1 and the model from 0.
    lvExportFields->edit(FModel->index(FController.ExportFields().RecNo() - 1, colExportField));
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btnSave, &QPushButton::clicked, this, [this] { done(mrOk); });
}

// The model is a member and is destroyed before the child widgets, so the view is detached from it
// first.
TfrmExportFieldConfig::~TfrmExportFieldConfig() { lvExportFields->setModel(nullptr); }

void TfrmExportFieldConfig::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
  // Runs after a failure too, so the grid shows what the table really holds if the action stopped
  // halfway.
  Refresh();
}

void TfrmExportFieldConfig::Refresh() {
  FModel->Refresh();
  // The table's position decides which row is selected after the reset. With no current record
  // nothing is selected.
  const int row = FController.ExportFields().RecNo() - 1;
  if (row >= 0) lvExportFields->setCurrentIndex(FModel->index(row, colExportField));
  // Repeated here because the selection handler does not run when no row gets selected, for
  // example after the last record was deleted.
  btnMoveUp->setEnabled(FController.CanMoveUp());
  btnMoveDown->setEnabled(FController.CanMoveDown());
}

void TfrmExportFieldConfig::LoadRows(const std::vector<TExportFieldRow>& rows) {
  Run([&] { FController.LoadRows(rows); });
}

void TfrmExportFieldConfig::done(int result) {
  if (result == mrOk) {
    // An editor still open holds the last typed value: leaving its cell commits it.
    const QModelIndex current = lvExportFields->currentIndex();
    // The current cell is cleared and then restored, so the user is still on the same row if the
    // check below keeps the dialog open.
    lvExportFields->setCurrentIndex(QModelIndex());
    lvExportFields->setCurrentIndex(current);
    // Returning without the base call leaves the dialog open after the warning. Cancel skips this
    // check and closes directly.
    if (!FController.CheckBeforeSave()) return;
  }
  TBaseForm::done(result);
}

bool TfrmExportFieldConfig::Execute(const std::vector<TExportFieldDef>& allFields,
                                    const std::vector<TExportFieldDef>& mappingDefs,
                                    const std::vector<TExportFieldRow>& currentRows,
                                    const std::vector<TExportFieldRow>& defaultRows,
                                    std::vector<TExportFieldRow>& resultRows, QWidget* owner) {
  // Cleared before anything is loaded, so a cancelled dialog leaves the result empty. For the same
  // reason resultRows must not be the same vector as currentRows, which would be empty by the time
  // LoadRows reads it.
  resultRows.clear();
  TfrmExportFieldConfig dialog(owner, allFields, mappingDefs, defaultRows);
  dialog.LoadRows(currentRows);
  if (dialog.ShowModal() != mrOk) return false;
  // Read while the dialog still exists, since the controller and its table are destroyed with it.
  resultRows = dialog.Controller().ResultRows();
  return true;
}
