/*
 * Presents the rows of an inner dataset model under the columns a window describes. Row numbers
 * are the same in both models, but column numbers are not: FFields maps each grid column to a
 * dataset field, or to -1. Changes travel up as forwarded signals of the inner model, and edits
 * travel down through setData. Reads pass from data to CellText or CellValue, which take the
 * field's value or ask the column's hook. FFields must be resolved again whenever the columns
 * change or the inner model is reset.
 */
#include "GridModel.h"

#include "GridFormat.h"

#include <DataSetModel.h>

#include <QColor>
#include <QFont>

namespace {

bool IsNumeric(TFieldType type) {
  return type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Currency ||
         type == TFieldType::Float;
}

}  // namespace

// 0xFF8000 gives red 255, green 128, blue 0.
QColor GridColor(std::uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent), FSource(std::make_unique<TDataSetModel>()) {
  // The dataset model reports changes of whole rows; every column here follows its row.
  TDataSetModel* source = FSource.get();
  // Each "about to" signal opens a change and its partner closes it, so views see the old row
  // count before and the new one after, as Qt requires. The rows need no translation.
  connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
          [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
  connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
  connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
  connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(source, &QAbstractItemModel::modelReset, this, [this] {
    // Resolved before endResetModel, since views read cells again as soon as the reset ends and
    // would otherwise use old field numbers.
    ResolveFields();
    endResetModel();
  });
  connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    // The source's columns are dataset fields and mean nothing here, so the full width of the rows
    // is reported. Without columns there is no valid index to report.
    if (!FColumns.empty()) emit dataChanged(index(from.row(), 0), index(to.row(), int(FColumns.size()) - 1));
  });
}

// Defined here because the unique_ptr needs the complete TDataSetModel to delete it, and the
// header only declares that class.
TGridModel::~TGridModel() = default;

// Field numbers are not resolved here; that happens in the modelReset handler when the inner model
// resets.
void TGridModel::SetDataSet(TMemDataSet* dataSet) { FSource->SetDataSet(dataSet); }

TMemDataSet* TGridModel::DataSet() const { return FSource->DataSet(); }

void TGridModel::SetColumns(std::vector<TGridColumn> columns) {
  beginResetModel();
  FColumns = std::move(columns);
  ResolveFields();
  endResetModel();
}

void TGridModel::ResolveFields() {
  // Filled with -1 first, so FFields has one entry per column even when the dataset is missing or
  // closed.
  FFields.assign(FColumns.size(), -1);
  TMemDataSet* dataSet = DataSet();
  if (!dataSet || !dataSet->Active()) return;
  for (std::size_t c = 0; c < FColumns.size(); ++c)
    if (!FColumns[c].FieldName.empty()) FFields[c] = dataSet->FieldIndex(FColumns[c].FieldName);
}

int TGridModel::ColumnIndex(std::string_view name) const {
  for (std::size_t c = 0; c < FColumns.size(); ++c)
    if (FColumns[c].Name == name) return int(c);
  return -1;
}

int TGridModel::FieldOf(int column) const {
  return column >= 0 && column < int(FFields.size()) ? FFields[std::size_t(column)] : -1;
}

// Sends no signal; flags reads the new state the next time it is asked.
void TGridModel::SetEditing(bool editing) { FEditing = editing; }

// Needs a dataset and a valid row. The second member is the row number counted from 1, the third
// the row in the view, so model row 4 gives 5 and whatever ViewRowOf returns.
TGridCell TGridModel::Cell(int row) const {
  return TGridCell{DataSet()->Row(row), row + 1, ViewRowOf ? ViewRowOf(row) : row};
}

// A bound field goes before the Value hook. FieldOf accepts any column number, but the access to
// FColumns after it does not, so `column` must be in range.
TFieldValue TGridModel::CellValue(int row, int column) const {
  const int field = FieldOf(column);
  if (field >= 0) return DataSet()->Row(row).Value(field);
  const TGridColumn& spec = FColumns[std::size_t(column)];
  return spec.Value ? spec.Value(Cell(row)) : TFieldValue();
}

// A bound column has its field's declared type, even for a null. An unbound one has no declared
// type, so the type follows from what the value holds; a null or a text ends as String.
TFieldType TGridModel::ValueType(int column, const TFieldValue& value) const {
  const int field = FieldOf(column);
  if (field >= 0) return DataSet()->Fields(field).DataType();
  return std::visit([](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::int64_t>) return TFieldType::LargeInt;
    else if constexpr (std::is_same_v<T, double>) return TFieldType::Float;
    else if constexpr (std::is_same_v<T, Currency>) return TFieldType::Currency;
    else if constexpr (std::is_same_v<T, TDateTime>) return TFieldType::DateTime;
    else if constexpr (std::is_same_v<T, bool>) return TFieldType::Boolean;
    else if constexpr (std::is_same_v<T, TBytes>) return TFieldType::Blob;
    else return TFieldType::String;
  }, value);
}

std::string TGridModel::CellText(int row, int column) const {
  const TGridColumn& spec = FColumns[std::size_t(column)];
  if (spec.Kind == TGridColumnKind::Image || spec.Kind == TGridColumnKind::CheckBox) return {};
  const TFieldValue value = CellValue(row, column);
  const int field = FieldOf(column);
  // The column's own format goes before the field's. Testing `field < 0` in the same condition
  // keeps Fields from being called for an unbound column.
  const std::string& format =
      !spec.DisplayFormat.empty() || field < 0 ? spec.DisplayFormat : DataSet()->Fields(field).DisplayFormat;
  const std::string text = FormatDisplayValue(value, ValueType(column, value), format);
  // The hook receives the finished text and is also called for nulls, with an empty one, so it can
  // supply a text for them.
  return spec.DisplayText ? spec.DisplayText(Cell(row), text) : text;
}

int TGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FSource->rowCount(); }

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FColumns.size()); }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  // The code below indexes columns and rows unchecked, so indexes that are invalid or belong to
  // another model have to stop here.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const int row = index.row(), column = index.column();
  const TGridColumn& spec = FColumns[std::size_t(column)];
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(CellText(row, column));
    case Qt::EditRole: {
      const int field = FieldOf(column);
      // Comes from the dataset model by field number, so the grid's display mask and DisplayText
      // hook do not get into the editor.
      if (field >= 0) return FSource->data(FSource->index(row, field), Qt::EditRole);
      return QString::fromStdString(CellText(row, column));
    }
    case Qt::CheckStateRole:
      if (spec.Kind != TGridColumnKind::CheckBox) return {};
      return ValueAsBoolean(CellValue(row, column)) ? Qt::Checked : Qt::Unchecked;
    case ImageNameRole:
      if (spec.Kind != TGridColumnKind::Image || !spec.Image) return {};
      return QString::fromStdString(spec.Image(Cell(row)));
    case ImageBytesRole: {
      if (spec.Kind != TGridColumnKind::Image) return {};
      const TFieldValue value = CellValue(row, column);
      if (!std::holds_alternative<TBytes>(value)) return {};
      const TBytes& bytes = std::get<TBytes>(value);
      // This constructor copies the bytes, which is needed because `value` ends with this block.
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    case Qt::TextAlignmentRole: {
      Qt::Alignment horizontal = Qt::AlignLeft;
      if (spec.Align == TGridAlign::Center || spec.Kind == TGridColumnKind::Image) horizontal = Qt::AlignHCenter;
      else if (spec.Align == TGridAlign::Right) horizontal = Qt::AlignRight;
      else if (spec.Align == TGridAlign::Auto) {
        // The value is read because an unbound column has a type only through it. A null there
        // aligns left, while a null in a bound numeric field still aligns right.
        const TFieldValue value = CellValue(row, column);
        if (IsNumeric(ValueType(column, value))) horizontal = Qt::AlignRight;
      }
      return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: return StyleData(index, role);
    default: return {};
  }
}

QVariant TGridModel::StyleData(const QModelIndex& index, int role) const {
  if (!RowStyle) return {};
  // The hook runs anew for each of the three style roles, so its cost counts several times per
  // cell drawn.
  const TGridCellStyle style = RowStyle(Cell(index.row()), FColumns[std::size_t(index.column())]);
  if (role == Qt::BackgroundRole && style.Background) return GridColor(*style.Background);
  if (role == Qt::ForegroundRole && style.TextColor) return GridColor(*style.TextColor);
  // Bold is tested for being set, not for being true: a style that sets it to false still yields a
  // font, with bold turned off.
  if (role == Qt::FontRole && (style.Bold || style.PointSize)) {
    QFont font;
    if (style.Bold) font.setBold(*style.Bold);
    if (style.PointSize) font.setPointSizeF(*style.PointSize);
    return font;
  }
  return {};
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= int(FColumns.size())) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(FColumns[std::size_t(section)].Caption);
  return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const TGridColumn& spec = FColumns[std::size_t(index.column())];
  const int field = FieldOf(index.column());
  // The order matters: `field < 0` must come before Fields(field). A column that fails any test
  // can still be selected.
  if (!FEditing || spec.ReadOnly || field < 0 || DataSet()->Fields(field).ReadOnly || spec.Kind == TGridColumnKind::Image)
    return result;
  // A check box is made checkable but not editable, so no text editor opens over it.
  return result | (spec.Kind == TGridColumnKind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Asking flags again applies the editing switch, the read-only rules and the index check to
  // callers that come here directly.
  if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  const TGridColumn& spec = FColumns[std::size_t(index.column())];
  const bool check = spec.Kind == TGridColumnKind::CheckBox;
  // Each kind of column takes one role: a check box refuses EditRole, the others CheckStateRole.
  if (role != (check ? Qt::CheckStateRole : Qt::EditRole)) return false;
  QVariant stored = value;
  int sourceRole = role;
  if (spec.Validate) {
    // The hook works on text, so a check state is turned into a word first; a partly checked state
    // counts as "False".
    std::string text = check ? (value.value<Qt::CheckState>() == Qt::Checked ? "True" : "False") : value.toString().toStdString();
    std::string error;
    if (!spec.Validate(Cell(index.row()), text, error)) {
      if (!error.empty() && OnRefused) OnRefused(error);
      return false;
    }
    // What is stored is `text` as it stands after the hook. It is a string now, so it goes on
    // under EditRole even for a check box.
    stored = QString::fromStdString(text);
    sourceRole = Qt::EditRole;
  }
  // The grid column is translated to its field. No dataChanged is emitted here, because the
  // constructor's handler forwards the one from the inner model.
  return FSource->setData(FSource->index(index.row(), FieldOf(index.column())), stored, sourceRole);
}
