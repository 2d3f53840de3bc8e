#pragma once

class TDbQuery;
class TMemDataSet;

// How the stored TIMESTAMP values of a result reach a report dataset.
enum class TMomentValues {
  // As the database holds them: UTC wall-clock times (what a template's own SQL gets, to convert
  // with GMTToLocal where it wants local time).
  AsStored,
  // Converted to the local wall-clock time of each instant, with the zone's rules then in force.
  Local,
};

// Opens the query and replaces structure and rows of `target` with its result, leaving the
// dataset open on its first row. A column's type is taken from its first non-null value (a column
// without any value becomes a text column); NUMERIC becomes money, DATE a date-time at midnight,
// BLOB bytes. Database errors pass to the caller with `target` untouched.
void CopyQueryToDataSet(TDbQuery& query, TMemDataSet& target, TMomentValues moments);
