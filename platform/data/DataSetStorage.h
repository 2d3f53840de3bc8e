#pragma once

#include "FieldValue.h"

#include <iosfwd>
#include <vector>

// The one storage format of in-memory datasets: saved datasets, table data in data packages, copies.
//
// Version 1. Integers are little-endian; texts are UTF-8 without terminator.
//
//   magic        8 bytes  "KSDSET" 0x1A 0x0A
//   version      u16      1
//   reserved     u16      0
//   fieldCount   u32      at least 1
//   per field:   u16 name length, name bytes, u8 type (TFieldType), u32 size, u8 flags (bit 0: required)
//   rowCount     u64
//   per row:     null map of ceil(fieldCount / 8) bytes (bit i, least significant first, set: field i
//                is null), then each non-null value in field order:
//                  String, Blob    u32 length, bytes
//                  Integer, LargeInt i64
//                  Currency        i64, the amount × 10000
//                  Float           8 bytes, IEEE 754 binary64
//                  DateTime        i64, microseconds since 1970-01-01 00:00:00 wall-clock time
//                  Boolean         u8, 0 or 1
//
// A reader accepts its own version and older ones and refuses anything else with a clear message;
// files written by other programs' dataset formats cannot be read.

struct TDataSetImage {
  std::vector<TFieldDef> FieldDefs;
  std::vector<std::vector<TFieldValue>> Rows;  // one value per field, in field order
};

// Values must already have the types of their fields. Throws EDataSetError when the stream fails.
void WriteDataSetImage(std::ostream& out, const std::vector<TFieldDef>& fieldDefs,
                       const std::vector<const std::vector<TFieldValue>*>& rows);
// Throws EDataSetError for another format, a newer version, or truncated or damaged data.
TDataSetImage ReadDataSetImage(std::istream& in);
