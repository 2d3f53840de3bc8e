/*
 * Drives a Qt item model over an in-memory dataset and checks that its rows, signals, texts and
 * edits agree with the dataset. One test takes the dataset through structural changes while Qt's
 * model tester watches the signals, and ends by destroying the dataset before the model. The other
 * reads cells by role and writes them through setData, then looks at the stored row to see what
 * was accepted.
 */
#include "DataSetModel.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>

namespace {

// QCoreApplication keeps references to argc and argv, so they must live as long as it does;
// statics ensure that. The object is created on the first call and shared by both tests, as a
// process may have only one.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The tests address columns by number, so this order matters: 0 CODE, 1 QTY, 2 PROMO, 3 WHEN, 4 N.
// The size of 5 on CODE is what makes the eight-character "too long" a refused value.
void MakeCart(TMemDataSet& ds) {
  ds.AddFieldDef("CODE", TFieldType::String, 5);
  ds.AddFieldDef("QTY", TFieldType::Currency);
  ds.AddFieldDef("PROMO", TFieldType::Boolean);
  ds.AddFieldDef("WHEN", TFieldType::DateTime);
  ds.AddFieldDef("N", TFieldType::Integer);
  ds.CreateDataSet();
}

// Every kind of change the dataset can make, with the model checked by Qt's tester after each signal.
TEST(DataSetModel, PassesTheModelTesterThroughEveryKindOfChange) {
  App();
  auto ds = std::make_unique<TMemDataSet>();
  MakeCart(*ds);
  TDataSetModel model(ds.get());
  // Fatal mode stops the process at the first inconsistency. The tester is declared after the
  // model, so it is destroyed first.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  // Codes are added as e, d, c, b, a, so the later sort on CODE really has to reorder rows. PROMO
  // alternates so that the filter has rows to hide.
  for (int i = 0; i < 5; ++i) ds->AppendRecord({std::string(1, char('e' - i)), Currency(i), i % 2 == 0});
  EXPECT_EQ(model.rowCount(), 5);
  ds->First();
  ds->Insert();
  ds->FieldByName("CODE").SetAsString("x");
  ds->Post();
  ds->SetRecNo(3);
  // After the insert the order is x, e, d, c, b, a, so record 3 is d; deleting it leaves the
  // cursor on c, which the next edit changes.
  ds->Delete();
  ds->Edit();
  ds->FieldByName("QTY").SetAsString("9.5");
  ds->Post();
  ds->SetIndexFieldNames("CODE");
  ds->Edit();
  // With a sort on CODE active, posting a new code can move the row as well as change its cell.
  ds->FieldByName("CODE").SetAsString("a");
  ds->Post();
  ds->Append();
  ds->FieldByName("CODE").SetAsString("c");
  // The sort places this row before greater codes, so the insertion the model reports need not be
  // at the end.
  ds->Post();
  ds->SetFilter([](const TRecord& r) { return r.AsBoolean("PROMO"); });
  ds->SetFiltered(true);
  ds->SetFiltered(false);
  // Append, cursor move and delete reach observers as one reset, so the model must pick up the
  // final rows without seeing the steps.
  ds->BeginUpdate();
  ds->AppendRecord({std::string("q")});
  ds->First();
  ds->Delete();
  ds->EndUpdate();
  EXPECT_EQ(model.rowCount(), ds->RecordCount());
  EXPECT_TRUE(model.setData(model.index(0, 1), QString("3.25")));
  EXPECT_FALSE(model.setData(model.index(0, 0), QString("too long")));
  EXPECT_TRUE(model.setData(model.index(1, 2), Qt::Checked, Qt::CheckStateRole));
  ds->EmptyDataSet();
  ds->Close();
  EXPECT_EQ(model.columnCount(), 0);
  ds->CreateDataSet();
  ds->AppendRecord({std::string("z")});
  // The dataset goes first, while open and holding a row, so the model has to drop its pointer and
  // rows by itself.
  ds.reset();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.DataSet(), nullptr);
}

TEST(DataSetModel, ShowsAndEditsValuesByType) {
  App();
  TMemDataSet ds;
  MakeCart(ds);
  TDataSetModel model(&ds);
  // Only CODE gets a label, so QTY shows the fallback to the field name.
  ds.FieldByName("CODE").DisplayLabel = "Code";
  ds.AppendRecord({std::string("A1"), Currency::Parse("1234.5"), true, MakeDateTime(2026, 3, 4, 5, 6, 7), std::int64_t(-3)});
  ds.AppendRecord({std::string("B2")});

  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Code");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "QTY");

  struct TCase { const char* Name; int Row; int Column; int Role; const char* DisplayFormat; QVariant Want; };
  // Row 0 has every value set and row 1 only CODE, which supplies the null cases. The mask "0" has
  // no decimals, so 1234.5 rounds to 1235, while the edit role ignores the mask and keeps 1234.5.
  const TCase cases[] = {
      {"money, two decimals by default", 0, 1, Qt::DisplayRole, "", QString("1234.50")},
      {"money under a mask", 0, 1, Qt::DisplayRole, "0.000", QString("1234.500")},
      {"money grouped", 0, 1, Qt::DisplayRole, "#,##0.00", QString("1,234.50")},
      {"money without decimals", 0, 1, Qt::DisplayRole, "0", QString("1235")},
      {"money edits as exact text", 0, 1, Qt::EditRole, "0.00", QString("1234.5")},
      {"null shows nothing", 1, 1, Qt::DisplayRole, "", QVariant()},
      {"boolean as check box", 0, 2, Qt::CheckStateRole, "", QVariant(Qt::Checked)},
      {"null boolean unchecked", 1, 2, Qt::CheckStateRole, "", QVariant(Qt::Unchecked)},
      {"date-time text", 0, 3, Qt::DisplayRole, "", QString("2026-03-04 05:06:07")},
      {"integer", 0, 4, Qt::DisplayRole, "", QString("-3")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set for every case, so no mask carries over from the case before.
    ds.FieldByName("QTY").DisplayFormat = c.DisplayFormat;
    const QVariant got = model.data(model.index(c.Row, c.Column), c.Role);
    if (c.Want.typeId() == QMetaType::fromType<Qt::CheckState>().id())
      EXPECT_EQ(got.value<Qt::CheckState>(), c.Want.value<Qt::CheckState>());
    else
      EXPECT_EQ(got, c.Want);
  }
  EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
  ds.FieldByName("CODE").ReadOnly = true;
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 0), QString("X")));

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  EXPECT_TRUE(model.setData(model.index(1, 3), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))));
  EXPECT_EQ(ds.Row(1).AsDateTime("WHEN"), MakeDateTime(2025, 1, 2, 3, 4, 5));
  EXPECT_FALSE(model.setData(model.index(1, 4), QString("abc")));
  EXPECT_TRUE(ds.Row(1).IsNull("N")) << "a refused value leaves the row unchanged";
  EXPECT_EQ(ds.State(), TDataSetState::Browse);
  // The accepted date signals once; the refused "abc" must add no signal, leave N null and leave
  // no edit open.
  EXPECT_EQ(changed.count(), 1);

  QSignalSpy moved(&model, &TDataSetModel::CurrentRowChanged);
  ds.First();
  ASSERT_GE(moved.count(), 1);
  // Only the last signal is compared, since a move may emit more than one.
  EXPECT_EQ(moved.last().at(0).toInt(), 0);
}

}  // namespace
