/*
 * Checks that a dataset saved to a stream or file loads back with the same definitions and values,
 * and that unusable input is refused with EDataSetError. Most tests start from one table that has
 * every field type, turn it into a byte string, and then compare, patch or cut those bytes before
 * loading them. The patched offsets depend on the layout of the format, so a change to that layout
 * has to be followed here.
 */
#include "DataSetStorage.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// One field of every type, and rows with extreme values, nulls and non-ASCII text.
void MakeEveryType(TMemDataSet& ds) {
  ds.AddFieldDef("S", TFieldType::String, 4, true);
  ds.AddFieldDef("MEMO", TFieldType::String);
  ds.AddFieldDef("I", TFieldType::Integer);
  ds.AddFieldDef("L", TFieldType::LargeInt);
  ds.AddFieldDef("C", TFieldType::Currency);
  ds.AddFieldDef("F", TFieldType::Float);
  ds.AddFieldDef("D", TFieldType::DateTime);
  ds.AddFieldDef("B", TFieldType::Boolean);
  ds.AddFieldDef("BLOB", TFieldType::Blob);
  ds.CreateDataSet();
  // The first text is six bytes but four characters and fits S, whose size is 4, so the size
  // counts characters. Its literal is split because the hex escape would otherwise swallow the
  // letters "abc".
  ds.AppendRecord({std::string("\xE2\x82\xAC" "abc"), std::string(100000, 'x'), std::int64_t(std::numeric_limits<int>::min()),
                   std::numeric_limits<std::int64_t>::max(), Currency::FromRaw(std::numeric_limits<std::int64_t>::min()),
                   -0.1, MakeDateTime(1899, 12, 30) + std::chrono::microseconds(1), true,
                   TBytes{0, 255, 0, 10, 13}});
  // The empty blob here and the null one in the next row must come back as different values.
  ds.AppendRecord({std::string(""), std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                   std::monostate{}, std::monostate{}, false, TBytes{}});
  // Infinity can be checked with plain equality after loading, which a NaN could not.
  ds.AppendRecord({std::string("z"), std::string("\n\t\"quoted\""), std::int64_t(7), std::int64_t(-1),
                   Currency::Parse("-0.0001"), std::numeric_limits<double>::infinity(),
                   MakeDateTime(2099, 12, 31, 23, 59, 59, 999), std::monostate{}, std::monostate{}});
}

std::string Saved(const TMemDataSet& ds, bool visibleOnly = false) {
  std::ostringstream out;
  ds.SaveToStream(out, visibleOnly);
  return out.str();
}

TEST(DataSetStorage, RoundTripOfEveryFieldType) {
  TMemDataSet original;
  MakeEveryType(original);
  const std::string bytes = Saved(original);

  TMemDataSet loaded;
  std::istringstream in(bytes);
  loaded.LoadFromStream(in);
  ASSERT_EQ(loaded.FieldDefs(), original.FieldDefs());
  ASSERT_EQ(loaded.RecordCount(), original.RecordCount());
  EXPECT_EQ(loaded.RecNo(), 1);
  for (int r = 0; r < original.RecordCount(); ++r)
    for (int f = 0; f < original.FieldCount(); ++f) {
      SCOPED_TRACE(original.FieldDefs()[std::size_t(f)].Name + " row " + std::to_string(r));
      // Compares the stored values themselves rather than their texts, so a null or a changed type
      // shows up as a difference.
      EXPECT_EQ(loaded.Row(r).Value(f), original.Row(r).Value(f));
    }
  EXPECT_EQ(Saved(loaded), bytes) << "saving what was loaded gives the same bytes";

  const std::string path = ::testing::TempDir() + "/every-type.ksds";
  original.SaveToFile(path);
  TMemDataSet fromFile;
  fromFile.LoadFromFile(path);
  EXPECT_EQ(Saved(fromFile), bytes);
  EXPECT_THROW(fromFile.LoadFromFile(path + ".missing"), EDataSetError);

  // A save that fails part way keeps the file it would have replaced.
  TMemDataSet unsavable;
  // A field name is stored behind a two-byte length, which holds at most 65535, so 70000
  // characters cannot be written and the save fails after it has started.
  unsavable.AddFieldDef(std::string(70000, 'N'), TFieldType::Integer);
  unsavable.CreateDataSet();
  EXPECT_THROW(unsavable.SaveToFile(path), EDataSetError);
  // The path already held the good file from above, and it must still load with the same bytes.
  fromFile.LoadFromFile(path);
  EXPECT_EQ(Saved(fromFile), bytes);
  EXPECT_THROW(original.SaveToFile(::testing::TempDir() + "/no-such-folder/x.ksds"), EDataSetError);
}

TEST(DataSetStorage, SavesVisibleRowsOnRequest) {
  TMemDataSet ds;
  MakeEveryType(ds);
  ds.SetFilter([](const TRecord& r) { return r.AsString("S") == "z"; });
  ds.SetFiltered(true);
  TMemDataSet all, visible;
  // The loading datasets have no filter of their own, so their counts show what was written: all
  // three rows, or just the visible "z".
  std::istringstream a(Saved(ds)), v(Saved(ds, true));
  all.LoadFromStream(a);
  visible.LoadFromStream(v);
  EXPECT_EQ(all.RecordCount(), 3);
  ASSERT_EQ(visible.RecordCount(), 1);
  EXPECT_EQ(visible.Row(0).AsString("S"), "z");
}

TEST(DataSetStorage, RefusesForeignNewerAndDamagedData) {
  TMemDataSet ds;
  MakeEveryType(ds);
  const std::string good = Saved(ds);

  std::string newer = good;
  // The first eight bytes are the signature, so byte 8 is the lowest byte of the version and the
  // number reads as 2.
  newer[8] = 2;  // version, little-endian
  std::string badType = good;
  // The offset adds up to 19: signature 8, version 4, four more bytes, name length 2 and the
  // one-letter name. It shifts if the first field is renamed to another length.
  badType[8 + 4 + 4 + 2 + 1] = 99;  // type byte of the first field "S"
  struct TCase { const char* Name; std::string Bytes; const char* Message; };
  // The foreign signature is given with an explicit length of 8 because it contains zero bytes,
  // where a plain literal would end. The rest of that case is valid data, so only the signature
  // can cause the refusal.
  const TCase cases[] = {
      {"empty", "", "not a Kassora dataset"},
      {"another program's format", std::string("ADBS\x0F\x00\x00\x00", 8) + good.substr(8), "not a Kassora dataset"},
      {"newer version", newer, "format version 2"},
      {"unknown field type", badType, "damaged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::istringstream in(c.Bytes);
    TMemDataSet target;
    try {
      target.LoadFromStream(in);
      ADD_FAILURE() << "loaded";
    } catch (const EDataSetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }

  // Every cut of the data fails cleanly and leaves the target as it was.
  TMemDataSet target;
  target.AddFieldDef("KEEP", TFieldType::Integer);
  target.CreateDataSet();
  target.AppendRecord({std::int64_t(1)});
  // The first 400 cuts go byte by byte through the header and definitions; after that the step is
  // 997, as the 100000-character text would otherwise need a load per byte. The full length is
  // never tried, so every pass must throw.
  for (std::size_t cut = 0; cut < good.size(); cut += (cut < 400 ? 1 : 997)) {
    std::istringstream in(good.substr(0, cut));
    EXPECT_THROW(target.LoadFromStream(in), EDataSetError) << "cut at " << cut;
  }
  EXPECT_EQ(target.FieldDefs().size(), 1u);
  // The row survives only if loading reads everything before it replaces the target's structure
  // and rows.
  EXPECT_EQ(target.RecordCount(), 1);
}

TEST(DataSetStorage, HugeLengthInDamagedDataDoesNotAllocate) {
  TMemDataSet ds;
  ds.AddFieldDef("MEMO", TFieldType::String);
  ds.CreateDataSet();
  ds.AppendRecord({std::string("abc")});
  std::string bytes = Saved(ds);
  // The last value is a u32 length 3 followed by "abc": claim four gigabytes instead.
  const std::size_t length = bytes.size() - 3 - 4;
  // The length becomes 4294967295 with only three bytes behind it.
  for (int i = 0; i < 4; ++i) bytes[length + std::size_t(i)] = '\xFF';
  std::istringstream in(bytes);
  // The reader must notice that the data runs out; a failed allocation would throw another type
  // and fail this check.
  EXPECT_THROW(ds.LoadFromStream(in), EDataSetError);
}

}  // namespace
