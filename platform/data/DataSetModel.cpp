/*
 * Shows an in-memory dataset in Qt views and writes edits back to it. Nothing is cached, so views
 * stay in step only through the observer methods at the end, which turn the dataset's
 * notifications into Qt's begin and end calls. setData changes the dataset alone and emits nothing
 * itself; the view learns of the new value through those same notifications. FDataSet may be null,
 * which the reading methods answer with an empty result.
 */
#include "DataSetModel.h"

#include "MemDataSet.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Counts the 0 and # signs straight after the point and stops at the first other character:
// "#,##0.000" gives 3, "0" gives 0, and an empty section takes the default. The caller passes a
// single section, already split off at the ";".
int MaskDecimals(const QString& section, int defaultDecimals) {
  if (section.isEmpty()) return defaultDecimals;
  const qsizetype point = section.indexOf('.');
  if (point < 0) return 0;
  int decimals = 0;
  for (qsizetype i = point + 1; i < section.size() && (section[i] == '0' || section[i] == '#'); ++i) ++decimals;
  return decimals;
}

QDateTime ToQDateTime(TDateTime value) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative before 1970: one hour before the epoch
  // becomes 23:00 on the last day of 1969. Parts finer than a millisecond are dropped.
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const auto ms = duration_cast<milliseconds>(value - day).count();
  return QDateTime(QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))),
                   QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime FromQDateTime(const QDateTime& value) {
  using namespace std::chrono;
  const QDate d = value.date();
  const local_days day{year_month_day{year(d.year()), month(unsigned(d.month())), std::chrono::day(unsigned(d.day()))}};
  return day + milliseconds(value.time().msecsSinceStartOfDay());
}

bool IsNumeric(TFieldType type) {
  return type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Currency ||
         type == TFieldType::Float;
}

}  // namespace

QString FormatAmount(Currency value, const QString& mask, int defaultDecimals) {
  const QString section = mask.section(';', 0, 0);
  const qsizetype point = section.indexOf('.');
  const bool grouped = section.left(point < 0 ? section.size() : point).contains(',');
  QString text = QString::fromStdString(value.ToString(MaskDecimals(section, defaultDecimals)));
  if (grouped) {
    const qsizetype digitsStart = text.startsWith('-') ? 1 : 0;
    qsizetype end = text.indexOf('.');
    if (end < 0) end = text.size();
    // Works leftwards from the point, so an insertion does not shift the positions still to come:
    // 1234567.89 gets commas at 4 and then at 1, giving 1,234,567.89. digitsStart keeps -123456.00
    // from getting a comma right after its sign.
    for (qsizetype at = end - 3; at > digitsStart; at -= 3) text.insert(at, ',');
  }
  return text;
}

TDataSetModel::TDataSetModel(TMemDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

TDataSetModel::~TDataSetModel() {
  if (FDataSet) FDataSet->RemoveObserver(this);
}

void TDataSetModel::SetDataSet(TMemDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  beginResetModel();
  if (FDataSet) FDataSet->RemoveObserver(this);
  FDataSet = dataSet;
  if (FDataSet) FDataSet->AddObserver(this);
  endResetModel();
}

int TDataSetModel::CurrentRow() const {
  // RecNo counts from 1, so an open dataset with RecNo 0 gives -1 as well.
  return (FDataSet && FDataSet->Active()) ? FDataSet->RecNo() - 1 : -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FDataSet || !FDataSet->Active()) return 0;
  return FDataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FDataSet || !FDataSet->Active()) return 0;
  return FDataSet->FieldCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  // checkIndex compares the index with rowCount and columnCount, so one kept from before rows were
  // removed or the dataset closed is refused before it reaches Fields or Row.
  if (!index.isValid() || !FDataSet || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const TField& field = FDataSet->Fields(index.column());
  const TFieldValue& value = FDataSet->Row(index.row()).Value(index.column());
  const TFieldType type = field.DataType();

  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment((IsNumeric(type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  // A Boolean has no display text, so the view draws the check box alone. This must come before
  // the role test below, which would turn CheckStateRole away.
  if (type == TFieldType::Boolean) {
    if (role == Qt::CheckStateRole) return ValueAsBoolean(value) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole) return IsNullValue(value) ? QVariant() : QVariant(ValueAsBoolean(value));
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (IsNullValue(value)) return {};
  const bool edit = role == Qt::EditRole;
  switch (type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return edit ? QVariant(qlonglong(ValueAsLargeInt(value))) : QString::number(ValueAsLargeInt(value));
    case TFieldType::Currency: {
      const Currency amount = ValueAsCurrency(value);
      const std::string& mask = edit ? field.EditFormat : field.DisplayFormat;
      // Without an EditFormat the editor gets the plain ToString text, while the display falls
      // back to two decimals.
      if (edit && mask.empty()) return QString::fromStdString(amount.ToString());
      return FormatAmount(amount, QString::fromStdString(mask), 2);
    }
    case TFieldType::Float: {
      const double number = ValueAsFloat(value);
      if (edit) return number;
      if (field.DisplayFormat.empty()) return QString::fromStdString(ValueAsString(value));
      const int decimals = MaskDecimals(QString::fromStdString(field.DisplayFormat).section(';', 0, 0), 2);
      return QLocale::c().toString(number, 'f', decimals);
    }
    case TFieldType::DateTime:
      return edit ? QVariant(ToQDateTime(ValueAsDateTime(value)))
                  : QVariant(ToQDateTime(ValueAsDateTime(value)).toString("yyyy-MM-dd hh:mm:ss"));
    case TFieldType::Blob: return edit ? QVariant(QByteArray::fromStdString(ValueAsString(value))) : QVariant(QStringLiteral("(BLOB)"));
    default: return QString::fromStdString(ValueAsString(value));
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !FDataSet || !FDataSet->Active()) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= FDataSet->FieldCount()) return {};
  const TField& field = FDataSet->Fields(section);
  return QString::fromStdString(field.DisplayLabel.empty() ? field.FieldName() : field.DisplayLabel);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || !FDataSet || !checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const TField& field = FDataSet->Fields(index.column());
  // A Boolean is toggled through its check box and opens no editor, so it gets the checkable flag
  // in place of the editable one.
  if (!field.ReadOnly) result |= field.DataType() == TFieldType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return result;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !FDataSet || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  TField& field = FDataSet->Fields(index.column());
  if (field.ReadOnly) return false;
  // An invalid or null variant stands for a cleared field and is tested before the types. Numbers
  // and other types not named here go in as text, and the conversion is left to SetValue.
  TFieldValue stored;
  if (role == Qt::CheckStateRole && field.DataType() == TFieldType::Boolean)
    stored = value.value<Qt::CheckState>() == Qt::Checked;
  else if (role != Qt::EditRole)
    return false;
  else if (!value.isValid() || value.isNull())
    stored = std::monostate{};
  else if (value.typeId() == QMetaType::QDateTime)
    stored = FromQDateTime(value.toDateTime());
  else if (value.typeId() == QMetaType::Bool)
    stored = value.toBool();
  else if (value.typeId() == QMetaType::QByteArray)
    stored = ValueAsBytes(value.toByteArray().toStdString());
  else
    stored = value.toString().toStdString();
  try {
    // Edit and SetValue work on the cursor's row, so the cursor must move first. RecNo counts from
    // 1, so model row 0 is record 1.
    FDataSet->SetRecNo(index.row() + 1);
    FDataSet->Edit();
    field.SetValue(stored);
    FDataSet->Post();
    return true;
  } catch (const std::exception&) {
    // The refusal is the answer: Qt's contract is a false result, and the row keeps its value.
    FDataSet->Cancel();
    return false;
  }
}

void TDataSetModel::RowsAboutToBeInserted(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
void TDataSetModel::RowsInserted(int, int) { endInsertRows(); }
void TDataSetModel::RowsAboutToBeRemoved(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
void TDataSetModel::RowsRemoved(int, int) { endRemoveRows(); }

void TDataSetModel::RowChanged(int row) {
  const int columns = columnCount();
  if (columns > 0) emit dataChanged(index(row, 0), index(row, columns - 1));
}

void TDataSetModel::AboutToReset() { beginResetModel(); }
void TDataSetModel::Reset() { endResetModel(); }
// The dataset also sends this on a change of state, so the signal can repeat the same row.
void TDataSetModel::CursorMoved() { emit CurrentRowChanged(CurrentRow()); }

void TDataSetModel::DataSetDestroyed() {
  beginResetModel();
  // RemoveObserver is not called because the dataset is going away, and the null pointer keeps the
  // destructor from calling it later.
  FDataSet = nullptr;
  endResetModel();
}
