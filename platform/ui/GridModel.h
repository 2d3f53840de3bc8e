#pragma once

#include "GridColumn.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QColor;
class TDataSetModel;

// The model of a data grid: the columns a window describes (TGridColumn) over the dataset model
// of one in-memory dataset, one row per visible dataset row in the dataset's order. Texts follow
// each column's display format and DisplayText hook, colours and fonts the RowStyle hook.
//
// Edits go through the column's Validate hook and then the dataset model (cursor to the row,
// Edit, Post); a refused value leaves the row as it was and setData returns false. The model owns
// its dataset model, never the dataset; the dataset may be destroyed first.
class TGridModel : public QAbstractTableModel {
public:
  enum TRole {
    ImageNameRole = Qt::UserRole + 1,  // QString: the image resource of an image cell
    ImageBytesRole,                    // QByteArray: the picture bytes of a blob image cell
  };

  explicit TGridModel(QObject* parent = nullptr);
  ~TGridModel() override;

  void SetDataSet(TMemDataSet* dataSet);
  TMemDataSet* DataSet() const;
  TDataSetModel& Source() const { return *FSource; }

  void SetColumns(std::vector<TGridColumn> columns);
  const std::vector<TGridColumn>& Columns() const { return FColumns; }
  // The column's index, or -1.
  int ColumnIndex(std::string_view name) const;
  // The dataset field behind a column, or -1 (unbound, unknown field, dataset closed).
  int FieldOf(int column) const;
  // Cells can be edited only while this is on (off at first).
  void SetEditing(bool editing);

  // Colours and font of a cell; called for every cell drawn.
  std::function<TGridCellStyle(const TGridCell&, const TGridColumn&)> RowStyle;
  // Told the text of a refused edit (Validate's error).
  std::function<void(const std::string& error)> OnRefused;
  // The grid row of a model row (the view sets it when it sorts or filters); identity without it.
  std::function<int(int row)> ViewRowOf;

  TGridCell Cell(int row) const;
  // The cell's value: the field's, or the Value hook's for an unbound column; null when neither.
  TFieldValue CellValue(int row, int column) const;
  // The cell's text as shown (empty for image and check-box columns).
  std::string CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
  void ResolveFields();
  QVariant StyleData(const QModelIndex& index, int role) const;
  TFieldType ValueType(int column, const TFieldValue& value) const;

  std::unique_ptr<TDataSetModel> FSource;
  std::vector<TGridColumn> FColumns;
  std::vector<int> FFields;  // per column
  bool FEditing = false;
};

// A 0xRRGGBB colour of a grid style.
QColor GridColor(std::uint32_t rgb);
