#pragma once

#include "DataSetObserver.h"

#include <QAbstractTableModel>

class Currency;
class TMemDataSet;

// A table model over an in-memory dataset: one column per field, one row per visible row, kept in
// step through the dataset's change notifications. The model owns nothing; the dataset may be
// destroyed first (the model then shows nothing).
//
// Display texts: money with the field's DisplayFormat decimals (two without one), date-times as
// "yyyy-mm-dd hh:nn:ss", Boolean fields as check boxes. Edits go through the dataset (cursor moved to
// the row, Edit, Post); a refused value leaves the row unchanged and setData returns false.
class TDataSetModel : public QAbstractTableModel, private IDataSetObserver {
  Q_OBJECT

public:
  explicit TDataSetModel(TMemDataSet* dataSet = nullptr, QObject* parent = nullptr);
  ~TDataSetModel() override;

  void SetDataSet(TMemDataSet* dataSet);
  TMemDataSet* DataSet() const { return FDataSet; }
  // The dataset's cursor as a model row; -1 when there is none.
  int CurrentRow() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
  void CurrentRowChanged(int row);

private:
  void RowsAboutToBeInserted(int first, int last) override;
  void RowsInserted(int first, int last) override;
  void RowsAboutToBeRemoved(int first, int last) override;
  void RowsRemoved(int first, int last) override;
  void RowChanged(int row) override;
  void AboutToReset() override;
  void Reset() override;
  void CursorMoved() override;
  void DataSetDestroyed() override;

  TMemDataSet* FDataSet = nullptr;
};

// Text of an amount under a number mask such as "0.00", "#,##0.000" or "0": the decimals after the
// "." of the first ";" section, thousands grouped when the mask has a "," before its ".".
QString FormatAmount(Currency value, const QString& mask, int defaultDecimals);
