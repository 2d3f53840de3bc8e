/*
 * Exercises an in-memory data set through its public calls: cursor movement, edit buffering, field
 * rules, sorting, filtering, locating, master-detail links, notifications and row copying. Each
 * test builds its own data sets, so no state passes from one test to another. Inside a test the
 * order of steps matters, because later expectations count on the rows, cursor position and view
 * settings left by earlier ones. Observers write down notifications in the order they arrive, and
 * whole sequences are then compared.
 */
#include "DataSetObserver.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every notification as a short text, so tests can compare whole sequences.
class TRecordingObserver : public IDataSetObserver {
public:
  // Filled in call order. A test clears it between phases, so that a comparison covers just the
  // steps since then.
  std::vector<std::string> Calls;
  void RowsAboutToBeInserted(int f, int l) override { Calls.push_back("ins?" + Range(f, l)); }
  void RowsInserted(int f, int l) override { Calls.push_back("ins" + Range(f, l)); }
  void RowsAboutToBeRemoved(int f, int l) override { Calls.push_back("del?" + Range(f, l)); }
  void RowsRemoved(int f, int l) override { Calls.push_back("del" + Range(f, l)); }
  void RowChanged(int r) override { Calls.push_back("chg" + std::to_string(r)); }
  void AboutToReset() override { Calls.push_back("reset?"); }
  void Reset() override { Calls.push_back("reset"); }
  // Cursor moves are left out of the record, so the expected sequences hold row changes and resets
  // without noise from First, Last or Next.
  void CursorMoved() override {}
  void DataSetDestroyed() override { Calls.push_back("gone"); }

private:
  // One row prints as a single number and a span as first-last: Range(0, 0) gives "0", Range(1, 3)
  // gives "1-3".
  static std::string Range(int f, int l) { return std::to_string(f) + (f == l ? "" : "-" + std::to_string(l)); }
};

// Leaves the set open and empty. The fields must be defined before CreateDataSet, which closes the
// structure to additions; values given to AppendRecord follow this field order.
void MakePeople(TMemDataSet& ds) {
  ds.AddFieldDef("ID", TFieldType::LargeInt);
  ds.AddFieldDef("NAME", TFieldType::String, 10);
  ds.AddFieldDef("AMOUNT", TFieldType::Currency);
  ds.CreateDataSet();
}

// Reads the rows by index instead of moving the cursor, so a test can call it between steps
// without posting an edit or changing RecNo. A null NAME adds empty text: "bob" followed by a null
// row gives "bob,".
std::string Names(TMemDataSet& ds) {
  std::string out;
  for (int i = 0; i < ds.RecordCount(); ++i) out += (i ? "," : "") + ds.Row(i).AsString("NAME");
  return out;
}

TEST(MemDataSet, AppendEditDeleteAndCursor) {
  TMemDataSet ds;
  MakePeople(ds);
  EXPECT_TRUE(ds.IsEmpty());
  // With no rows both ends are reached at once, and RecNo, which counts from 1, is 0.
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  EXPECT_EQ(ds.RecNo(), 0);
  // Reading a field of an empty set yields null instead of an error, and the name is found
  // whatever its case.
  EXPECT_TRUE(ds.FieldByName("name").IsNull());

  for (const char* name : {"ann", "bob", "cy"}) ds.AppendRecord({std::int64_t(1), std::string(name), Currency(2)});
  EXPECT_EQ(Names(ds), "ann,bob,cy");
  EXPECT_EQ(ds.RecNo(), 3);

  std::string walked;
  // Next on the last row sets Eof but leaves the cursor there, which is why RecNo is still 3 after
  // the loop.
  for (ds.First(); !ds.Eof(); ds.Next()) walked += ds.FieldByName("NAME").AsString();
  EXPECT_EQ(walked, "annbobcy");
  EXPECT_EQ(ds.RecNo(), 3);

  ds.SetRecNo(2);
  // A bookmark follows the row, not its position: bob is row 2 here and row 3 once zed has been
  // inserted, yet the same value finds it. After the row is deleted, GotoBookmark returns false.
  const std::uint64_t bob = ds.Bookmark();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("bert");
  // Row counts from 0 while RecNo counts from 1, so Row(1) is the row at RecNo 2.
  EXPECT_EQ(ds.Row(1).AsString("NAME"), "bob") << "edits stay in the buffer until Post";
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "bob");

  ds.Edit();
  ds.FieldByName("AMOUNT").SetAsString("12.345");
  ds.Next();  // moving posts the edit
  EXPECT_EQ(ds.Row(1).AsCurrency("AMOUNT"), Currency::Parse("12.345"));

  ds.First();
  ds.Insert();  // before the current row
  ds.FieldByName("NAME").SetAsString("zed");
  ds.Post();
  EXPECT_EQ(Names(ds), "zed,ann,bob,cy");
  EXPECT_EQ(ds.RecNo(), 1);

  // An ASSERT, because the Delete below would remove a different row if the bookmark were not
  // found.
  ASSERT_TRUE(ds.GotoBookmark(bob));
  ds.Delete();
  EXPECT_EQ(Names(ds), "zed,ann,cy");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "cy") << "the cursor moves to the next row";
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "ann") << "deleting the last row moves back";
  EXPECT_FALSE(ds.GotoBookmark(bob));

  ds.EmptyDataSet();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_THROW(ds.Delete(), EDataSetError);
}

TEST(MemDataSet, FieldRulesAndErrors) {
  TMemDataSet ds;
  ds.AddFieldDef("CODE", TFieldType::String, 3, true);
  ds.AddFieldDef("N", TFieldType::Integer);
  ds.AddFieldDef("FLAG", TFieldType::Boolean);
  ds.CreateDataSet();
  // The structure is fixed once the data set has been created.
  EXPECT_THROW(ds.AddFieldDef("X", TFieldType::String), EDataSetError);
  EXPECT_THROW(ds.FieldByName("NOPE"), EDataSetError);
  // FindField reports an unknown name with a null pointer where FieldByName throws.
  EXPECT_EQ(ds.FindField("nope"), nullptr);
  EXPECT_THROW(ds.FieldByName("CODE").SetAsString("A"), EDataSetError) << "not editing";

  ds.Append();
  // The failed Post leaves the new row in its edit buffer, so the lines below go on filling the
  // same row and post it in the end.
  EXPECT_THROW(ds.Post(), EDataSetError) << "required CODE missing";
  ds.FieldByName("CODE").SetAsString("\xC3\xA4\xC3\xB6\xC3\xBC");  // three characters, six bytes
  // The size of 3 counts characters, not bytes: the six bytes above fit, four ASCII letters do
  // not.
  EXPECT_THROW(ds.FieldByName("CODE").SetAsString("ABCD"), EDataSetError);
  EXPECT_EQ(ds.FieldByName("CODE").AsString(), "\xC3\xA4\xC3\xB6\xC3\xBC") << "an overlong text never truncates";
  // 2^40 does not fit a 32-bit integer, and the assignment throws instead of wrapping round.
  EXPECT_THROW(ds.FieldByName("N").SetAsLargeInt(std::int64_t(1) << 40), ECurrencyOverflow);
  EXPECT_THROW(ds.FieldByName("N").SetAsString("12x"), EConvertError);
  // Blanks around a number are skipped, unlike the trailing letter in "12x".
  ds.FieldByName("N").SetAsString(" 42 ");
  ds.FieldByName("FLAG").SetAsString("True");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("N").AsInteger(), 42);
  EXPECT_TRUE(ds.FieldByName("FLAG").AsBoolean());

  TMemDataSet dup;
  dup.AddFieldDef("A", TFieldType::String);
  // Names that differ only in case clash, since lookup ignores case. The clash is reported by
  // CreateDataSet, not by AddFieldDef.
  dup.AddFieldDef("a", TFieldType::Integer);
  EXPECT_THROW(dup.CreateDataSet(), EDataSetError);
  TMemDataSet none;
  EXPECT_THROW(none.CreateDataSet(), EDataSetError);
  EXPECT_THROW(none.First(), EDataSetError);
}

TEST(MemDataSet, SortFilterAndLocate) {
  TMemDataSet ds;
  MakePeople(ds);
  ds.AppendRecord({std::int64_t(1), std::string("bob"), Currency(5)});
  ds.AppendRecord({std::int64_t(2), std::string("Al"), Currency(7)});
  ds.AppendRecord({std::int64_t(3), std::monostate{}, Currency(5)});
  ds.AppendRecord({std::int64_t(4), std::string("al"), Currency(1)});

  struct TCase { const char* Name; std::vector<TSortField> Sort; const char* Want; };
  // The rows by ID are 1 bob 5, 2 Al 7, 3 null 5 and 4 al 1. In byte order "A" (65) sorts before
  // "a" (97), so Al precedes al. Ignoring case they tie and keep their insertion order, even when
  // descending. With two keys, IDs 1 and 3 share AMOUNT 5 and the descending ID puts 3 first,
  // which gives IDs 4, 3, 1, 2.
  const TCase cases[] = {
      {"insertion order", {}, "bob,Al,,al"},
      {"bytes, nulls first", {{"NAME"}}, ",Al,al,bob"},
      {"case-insensitive keeps insertion order of ties", {{"NAME", false, true}}, ",Al,al,bob"},
      {"descending, nulls last", {{"NAME", true, true}}, "bob,Al,al,"},
      {"two keys", {{"AMOUNT"}, {"ID", true}}, "al,,bob,Al"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ds.SetSort(c.Sort);
    EXPECT_EQ(Names(ds), c.Want);
  }
  ds.SetIndexFieldNames("AMOUNT;ID");
  EXPECT_EQ(ds.IndexFieldNames(), "AMOUNT;ID");
  EXPECT_THROW(ds.SetIndexFieldNames("MISSING"), EDataSetError);

  // An empty list drops the sort, so the names below come in insertion order again.
  ds.SetIndexFieldNames("");
  ds.SetFilter([](const TRecord& r) { return r.AsCurrency("AMOUNT") >= Currency(5); });
  EXPECT_EQ(Names(ds), "bob,Al,,al") << "a filter acts only once Filtered is on";
  ds.SetFiltered(true);
  EXPECT_EQ(Names(ds), "bob,Al,");
  ds.Append();
  ds.FieldByName("NAME").SetAsString("low");
  ds.FieldByName("AMOUNT").SetAsCurrency(Currency(0));
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 3) << "a new row the filter refuses stays hidden";
  // The refused row was stored all the same; with the filter off it shows up at the end.
  ds.SetFiltered(false);
  EXPECT_EQ(Names(ds), "bob,Al,,al,low");

  // Both Al and al match without regard to case, and the earlier row is taken.
  EXPECT_TRUE(ds.Locate("NAME", {std::string("AL")}, {.CaseInsensitive = true}));
  EXPECT_EQ(ds.FieldByName("ID").AsLargeInt(), 2);
  // Key values are converted to the field's type, so the text "1" matches a Currency of 1. Without
  // options the case counts, which leaves al as the match.
  EXPECT_TRUE(ds.Locate("NAME;AMOUNT", {std::string("al"), std::string("1")}));
  EXPECT_EQ(ds.FieldByName("ID").AsLargeInt(), 4);
  EXPECT_TRUE(ds.Locate("name", {std::string("lo")}, {.PartialKey = true}));
  EXPECT_EQ(ds.RecNo(), 5);
  // A null key value matches a null field, here the third row.
  EXPECT_TRUE(ds.Locate("NAME", {std::monostate{}}));
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_FALSE(ds.Locate("NAME", {std::string("nobody")}));
  EXPECT_EQ(ds.RecNo(), 3) << "a failed Locate leaves the cursor";
}

TEST(MemDataSet, MasterDetail) {
  TMemDataSet master;
  master.AddFieldDef("DOC", TFieldType::String, 10);
  master.CreateDataSet();
  master.AppendRecord({std::string("A")});
  master.AppendRecord({std::string("B")});

  auto detail = std::make_unique<TMemDataSet>();
  detail->AddFieldDef("DOCNO", TFieldType::String, 10);
  detail->AddFieldDef("LINE", TFieldType::Integer);
  detail->CreateDataSet();
  for (auto [doc, line] : {std::pair{"A", 1}, {"B", 1}, {"A", 2}}) detail->AppendRecord({std::string(doc), std::int64_t(line)});

  // Both field lists must name the same number of fields; one against none is refused.
  EXPECT_THROW(detail->SetMasterLink(&master, "DOC", ""), EDataSetError);
  detail->SetMasterLink(&master, "DOC", "DOCNO");
  EXPECT_EQ(detail->RecordCount(), 1) << "master is on B";
  // Moving the master is enough to change the detail's rows; the detail itself needs no call.
  master.First();
  EXPECT_EQ(detail->RecordCount(), 2);
  detail->Append();
  detail->FieldByName("LINE").SetAsInteger(3);
  detail->Post();
  EXPECT_EQ(detail->FieldByName("DOCNO").AsString(), "A") << "a new detail row takes the master's key";
  EXPECT_EQ(detail->RecordCount(), 3);

  detail->Edit();
  detail->FieldByName("LINE").SetAsInteger(30);
  master.Next();  // posts the detail's edit before its rows follow the master
  EXPECT_EQ(detail->State(), TDataSetState::Browse);
  master.First();
  // Back on A the changed line is found, which shows that the master's move stored the edit and
  // did not drop it.
  EXPECT_TRUE(detail->Locate("LINE", {std::int64_t(30)}));

  TRecordingObserver watcher;
  detail->AddObserver(&watcher);
  {
    TMemDataSet shortLived;
    shortLived.AddFieldDef("DOC", TFieldType::String);
    shortLived.CreateDataSet();
    detail->SetMasterLink(&shortLived, "DOC", "DOCNO");
    // This master has no current row, hence no key that a detail row could match.
    EXPECT_EQ(detail->RecordCount(), 0);
  }
  EXPECT_EQ(detail->MasterSource(), nullptr) << "a destroyed master ends the link";
  EXPECT_EQ(detail->RecordCount(), 4);
  // The observer was declared after detail and is destroyed before it; if still registered, it
  // would be told of the detail's end after its own.
  detail->RemoveObserver(&watcher);
}

// Destroying either side of a link while a detail holds an edit that cannot be posted (a required
// field still empty) drops the edit; it must not throw out of a destructor.
TEST(MemDataSet, LinkedDataSetDestroyedWhileDetailEdits) {
  auto makeMaster = [] {
    auto master = std::make_unique<TMemDataSet>();
    master->AddFieldDef("DOC", TFieldType::String, 10);
    master->CreateDataSet();
    master->AppendRecord({std::string("A")});
    return master;
  };
  // Returns a detail in the middle of an insert whose required LINE is null, so posting it would
  // throw.
  auto makeDetail = [](TMemDataSet& master) {
    auto detail = std::make_unique<TMemDataSet>();
    detail->AddFieldDef("DOCNO", TFieldType::String, 10);
    detail->AddFieldDef("LINE", TFieldType::Integer, 0, /*required=*/true);
    detail->CreateDataSet();
    detail->SetMasterLink(&master, "DOC", "DOCNO");
    detail->Append();
    return detail;
  };

  {
    auto master = makeMaster();
    auto detail = makeDetail(*master);
    EXPECT_NO_THROW(detail.reset()) << "detail first";
    // The master moves once more to show that it no longer reaches the destroyed detail.
    EXPECT_NO_THROW(master->Next());
  }
  {
    auto grand = makeMaster();
    auto master = makeMaster();
    // The middle set is master and detail at once, so destroying it has to undo a link on both
    // sides.
    master->SetMasterLink(grand.get(), "DOC", "DOC");
    auto detail = makeDetail(*master);
    EXPECT_NO_THROW(master.reset()) << "a master that is itself a detail";
    EXPECT_EQ(detail->MasterSource(), nullptr);
    EXPECT_EQ(detail->State(), TDataSetState::Browse) << "the unpostable edit is dropped";
  }
}

TEST(MemDataSet, NotificationsAndBatches) {
  TMemDataSet ds;
  MakePeople(ds);
  TRecordingObserver o;
  ds.AddObserver(&o);

  ds.AppendRecord({std::int64_t(1), std::string("a")});
  ds.AppendRecord({std::int64_t(2), std::string("b")});
  ds.First();
  ds.Insert();
  ds.Post();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("z");
  ds.Post();
  ds.Last();
  ds.Delete();
  // Row numbers count from 0. The appends report 0 and 1, the insert before the first row reports
  // 0 again, the edit changes row 0, and the last of three rows is removed as 2.
  EXPECT_EQ(o.Calls, (std::vector<std::string>{"ins?0", "ins0", "ins?1", "ins1", "ins?0", "ins0", "chg0", "del?2", "del2"}));

  o.Calls.clear();
  ds.SetIndexFieldNames("NAME");  // a, z
  ds.First();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("zz");  // moves from first to last
  ds.Post();
  // Setting the sort sends one reset pair. The Post that moves the row sends another in place of
  // "chg", since the row's position changes.
  EXPECT_EQ(o.Calls, (std::vector<std::string>{"reset?", "reset", "reset?", "reset"}));
  EXPECT_EQ(Names(ds), "z,zz");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "zz") << "the cursor follows the moved row";

  o.Calls.clear();
  // Batches nest: the append and the delete send no row notifications, the inner EndUpdate closes
  // nothing, and the outer one sends the final "reset".
  ds.BeginUpdate();
  ds.BeginUpdate();
  ds.AppendRecord({std::int64_t(3), std::string("c")});
  ds.First();
  ds.Delete();
  ds.EndUpdate();
  EXPECT_EQ(o.Calls, (std::vector<std::string>{"reset?"}));
  ds.EndUpdate();
  EXPECT_EQ(o.Calls, (std::vector<std::string>{"reset?", "reset"}));

  o.Calls.clear();
  ds.BeginUpdate();
  ds.First();
  ds.EndUpdate();
  EXPECT_TRUE(o.Calls.empty()) << "a batch without changes sends no reset";

  auto owned = std::make_unique<TMemDataSet>();
  owned->AddObserver(&o);
  owned.reset();
  EXPECT_EQ(o.Calls.back(), "gone");
}

TEST(MemDataSet, CopyRowsBetweenDataSets) {
  TMemDataSet source;
  MakePeople(source);
  source.AppendRecord({std::int64_t(1), std::string("a"), Currency(1)});
  source.AppendRecord({std::int64_t(2), std::string("b"), Currency(2)});
  source.SetFilter([](const TRecord& r) { return r.AsLargeInt("ID") == 2; });
  source.SetFiltered(true);

  TMemDataSet copy;
  // Copies the field definitions alone; the set must still be created before it can take rows.
  copy.CopyStructureFrom(source);
  copy.CreateDataSet();
  // By default the source's filter applies, so just b is copied. With true as second argument the
  // hidden row a comes along, which gives "b,a,b".
  copy.AppendRowsFrom(source);
  EXPECT_EQ(Names(copy), "b");
  copy.AppendRowsFrom(source, true);
  EXPECT_EQ(Names(copy), "b,a,b");

  TMemDataSet narrow;
  narrow.AddFieldDef("NAME", TFieldType::String, 1);
  narrow.AddFieldDef("EXTRA", TFieldType::Boolean);
  narrow.CreateDataSet();
  // Fields are matched by name: ID and AMOUNT have no counterpart here and are dropped, while
  // EXTRA has no source and stays null.
  narrow.AppendRowsFrom(source, true);
  EXPECT_EQ(Names(narrow), "a,b");
  EXPECT_TRUE(narrow.Row(0).IsNull("EXTRA"));

  TMemDataSet tooNarrow;
  tooNarrow.AddFieldDef("NAME", TFieldType::String, 1);
  tooNarrow.CreateDataSet();
  source.Append();
  source.FieldByName("NAME").SetAsString("long");
  source.Post();
  // "long" has four characters for a field of one. The failed copy must not leave the target in an
  // insert state.
  EXPECT_THROW(tooNarrow.AppendRowsFrom(source, true), EDataSetError);
  EXPECT_EQ(tooNarrow.State(), TDataSetState::Browse);
}

}  // namespace

TEST(MemDataSetObserver, FieldChangesAndBeforePostReachObservers) {
  class TInputObserver : public IDataSetObserver {
  public:
    explicit TInputObserver(TMemDataSet& ds) : FDataSet(ds) {}
    std::vector<std::string> Calls;
    void FieldChanged(int index) override { Calls.push_back("field " + FDataSet.Fields(index).FieldName()); }
    // Like an edit box writing what was typed: the required field gets its value before the check.
    void BeforePost() override {
      Calls.push_back("before post");
      // The set is still in edit state here, so this write raises FieldChanged in turn. That is
      // why "field Code" comes after "before post" in the record.
      FDataSet.FieldByName("Code").SetAsString("typed");
    }

  private:
    TMemDataSet& FDataSet;
  };
  TMemDataSet ds;
  ds.AddFieldDef("Code", TFieldType::String, 10, true);
  ds.AddFieldDef("Qty", TFieldType::Integer);
  ds.CreateDataSet();
  TInputObserver observer(ds);
  ds.AddObserver(&observer);
  ds.Append();
  ds.FieldByName("Qty").SetAsInteger(2);
  ds.Post();
  ds.RemoveObserver(&observer);
  EXPECT_EQ(observer.Calls, (std::vector<std::string>{"field Qty", "before post", "field Code"}));
  EXPECT_EQ(ds.FieldByName("Code").AsString(), "typed");
}
