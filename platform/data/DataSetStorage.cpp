/*
 * Saves a dataset's fields and rows as a binary image and reads it back. Both directions follow
 * one sequence: magic bytes, version, two spare bytes, field definitions, row count, then for each
 * row its null bits and the values that are not null. Values carry no type of their own, so the
 * reader needs the definitions first to know how many bytes to take. Nothing marks the parts, so a
 * change to one side must be matched on the other.
 */
#include "DataSetStorage.h"

#include "MemDataSet.h"

#include <array>
#include <bit>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace {

constexpr std::array<char, 8> Magic = {'K', 'S', 'D', 'S', 'E', 'T', '\x1A', '\n'};
// Written into the image and also the highest version the reader accepts, so raising it makes
// ReadDataSetImage responsible for the older layouts too.
constexpr std::uint16_t FormatVersion = 1;

class TWriter {
public:
  explicit TWriter(std::ostream& out) : FOut(out) {}
  // Writes the lowest byte first by shifting, so the image does not depend on the machine's byte
  // order: a 16-bit 258 becomes the bytes 2 and 1. T must be an integer type; negative values keep
  // their bit pattern.
  template <class T> void Put(T value) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = char((bits >> (8 * i)) & 0xFF);
    FOut.write(bytes, sizeof(T));
  }
  void Bytes(const void* data, std::size_t size) { FOut.write(static_cast<const char*>(data), std::streamsize(size)); }
  void Block(const void* data, std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw EDataSetError("A value is too large to save");
    Put(std::uint32_t(size));
    Bytes(data, size);
  }

private:
  std::ostream& FOut;
};

[[noreturn]] void Damaged() { throw EDataSetError("The dataset data is truncated or damaged"); }

class TReader {
public:
  explicit TReader(std::istream& in) : FIn(in) {}
  template <class T> T Get() {
    unsigned char bytes[sizeof(T)];
    Read(bytes, sizeof(T));
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= std::make_unsigned_t<T>(bytes[i]) << (8 * i);
    return static_cast<T>(bits);
  }
  void Read(void* data, std::size_t size) {
    if (!FIn.read(static_cast<char*>(data), std::streamsize(size))) Damaged();
  }
  // Reads in pieces so that a damaged length fails at the end of the data, not in a huge allocation.
  std::string Text(std::size_t size) {
    std::string text;
    char piece[65536];
    while (size > 0) {
      const std::size_t n = std::min(size, sizeof piece);
      Read(piece, n);
      text.append(piece, n);
      size -= n;
    }
    return text;
  }

private:
  std::istream& FIn;
};

// Type numbers go into the image as they are, so the enumerators must keep their values, and a
// type added after Blob needs this limit moved.
bool KnownType(std::uint8_t type) { return type >= 1 && type <= std::uint8_t(TFieldType::Blob); }

// The value must not be null and must hold the alternative that belongs to the field type, or
// std::get throws. The caller leaves nulls to the null bits.
void WriteValue(TWriter& w, const TFieldValue& value, TFieldType type) {
  switch (type) {
    case TFieldType::String: {
      const std::string& text = std::get<std::string>(value);
      w.Block(text.data(), text.size());
      break;
    }
    case TFieldType::Blob: {
      const TBytes& bytes = std::get<TBytes>(value);
      w.Block(bytes.data(), bytes.size());
      break;
    }
    case TFieldType::Integer:
    case TFieldType::LargeInt: w.Put(std::get<std::int64_t>(value)); break;
    case TFieldType::Currency: w.Put(std::get<Currency>(value).Raw()); break;
    case TFieldType::Float: w.Put(std::bit_cast<std::uint64_t>(std::get<double>(value))); break;
    case TFieldType::DateTime: w.Put(std::int64_t(std::get<TDateTime>(value).time_since_epoch().count())); break;
    case TFieldType::Boolean: w.Put(std::uint8_t(std::get<bool>(value) ? 1 : 0)); break;
  }
}

TFieldValue ReadValue(TReader& r, const TFieldDef& def) {
  switch (def.DataType) {
    case TFieldType::String: {
      std::string text = r.Text(r.Get<std::uint32_t>());
      if (def.Size > 0 && CharacterCount(text) > std::size_t(def.Size)) Damaged();
      return text;
    }
    case TFieldType::Blob: {
      const std::string bytes = r.Text(r.Get<std::uint32_t>());
      return TBytes(bytes.begin(), bytes.end());
    }
    case TFieldType::Integer: {
      const auto value = r.Get<std::int64_t>();
      // Integer takes 64 bits in the image like LargeInt, so the 32-bit range has to be checked
      // here.
      if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) Damaged();
      return value;
    }
    case TFieldType::LargeInt: return r.Get<std::int64_t>();
    case TFieldType::Currency: return Currency::FromRaw(r.Get<std::int64_t>());
    case TFieldType::Float: return std::bit_cast<double>(r.Get<std::uint64_t>());
    case TFieldType::DateTime: return TDateTime(std::chrono::microseconds(r.Get<std::int64_t>()));
    case TFieldType::Boolean: {
      const auto value = r.Get<std::uint8_t>();
      if (value > 1) Damaged();
      return value == 1;
    }
  }
  Damaged();
}

}  // namespace

void WriteDataSetImage(std::ostream& out, const std::vector<TFieldDef>& fieldDefs,
                       const std::vector<const std::vector<TFieldValue>*>& rows) {
  TWriter w(out);
  w.Bytes(Magic.data(), Magic.size());
  w.Put(FormatVersion);
  w.Put(std::uint16_t(0));
  w.Put(std::uint32_t(fieldDefs.size()));
  for (const TFieldDef& def : fieldDefs) {
    if (def.Name.size() > std::numeric_limits<std::uint16_t>::max()) throw EDataSetError("A field name is too long to save");
    w.Put(std::uint16_t(def.Name.size()));
    w.Bytes(def.Name.data(), def.Name.size());
    w.Put(std::uint8_t(def.DataType));
    w.Put(std::uint32_t(def.Size));
    w.Put(std::uint8_t(def.Required ? 1 : 0));
  }
  w.Put(std::uint64_t(rows.size()));
  // One bit for each field, rounded up to whole bytes: 10 fields take (10 + 7) / 8 = 2 bytes, and
  // field 9 is bit 1 of byte 1. A set bit means null, and no value follows for that field.
  std::vector<std::uint8_t> nulls((fieldDefs.size() + 7) / 8);
  for (const std::vector<TFieldValue>* row : rows) {
    std::fill(nulls.begin(), nulls.end(), 0);
    for (std::size_t i = 0; i < fieldDefs.size(); ++i)
      if (IsNullValue((*row)[i])) nulls[i / 8] |= std::uint8_t(1u << (i % 8));
    w.Bytes(nulls.data(), nulls.size());
    for (std::size_t i = 0; i < fieldDefs.size(); ++i)
      if (!IsNullValue((*row)[i])) WriteValue(w, (*row)[i], fieldDefs[i].DataType);
  }
  // A failed stream ignores later writes and stays failed, so one test at the end covers them all.
  if (!out) throw EDataSetError("Cannot write the dataset");
}

TDataSetImage ReadDataSetImage(std::istream& in) {
  TReader r(in);
  std::array<char, 8> magic{};
  // Read directly and not through r, so that short or foreign data gets this message and not the
  // one for damage.
  if (!in.read(magic.data(), magic.size()) || magic != Magic)
    throw EDataSetError("The data is not a Kassora dataset; datasets saved in other programs' formats cannot be read");
  const auto version = r.Get<std::uint16_t>();
  if (version == 0 || version > FormatVersion)
    throw EDataSetError("The dataset was saved in format version " + std::to_string(version) +
                        ", which this program cannot read (it reads up to version " + std::to_string(FormatVersion) + ")");
  r.Get<std::uint16_t>();
  TDataSetImage image;
  const auto fieldCount = r.Get<std::uint32_t>();
  // With at least one field, each row takes at least one byte of null bits, so a row count too
  // large for the data fails at the end of the stream and does not go on adding empty rows.
  if (fieldCount == 0) Damaged();
  for (std::uint32_t i = 0; i < fieldCount; ++i) {
    TFieldDef def;
    def.Name = r.Text(r.Get<std::uint16_t>());
    const auto type = r.Get<std::uint8_t>();
    if (!KnownType(type) || def.Name.empty()) Damaged();
    def.DataType = TFieldType(type);
    const auto size = r.Get<std::uint32_t>();
    // Also refuses a negative Size, which the writer's cast turned into a number above the int
    // limit.
    if (size > std::uint32_t(std::numeric_limits<int>::max())) Damaged();
    def.Size = int(size);
    def.Required = (r.Get<std::uint8_t>() & 1) != 0;
    for (const TFieldDef& other : image.FieldDefs)
      if (CompareValues(other.Name, def.Name, true) == 0) Damaged();
    image.FieldDefs.push_back(std::move(def));
  }
  const auto rowCount = r.Get<std::uint64_t>();
  std::vector<std::uint8_t> nulls((fieldCount + 7) / 8);
  for (std::uint64_t n = 0; n < rowCount; ++n) {
    r.Read(nulls.data(), nulls.size());
    std::vector<TFieldValue> values(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i)
      if ((nulls[i / 8] & (1u << (i % 8))) == 0) values[i] = ReadValue(r, image.FieldDefs[i]);
    image.Rows.push_back(std::move(values));
  }
  // The stream is left just after the last row, and whatever follows is not looked at.
  return image;
}
