/*
 * Holds conversions between text, dataset fields, query parameters and dates, plus a version probe
 * for a database file. NewQuery hands out queries on the shared connection, while
 * GetLatestVersionFromDB opens a separate connection, so it can inspect a file that is not in use.
 * The parameter setters share one convention: an absent or blank source becomes NULL.
 * TimestampToDateTime leaves digit parsing to DigitGroup and checks the ranges itself.
 */
#include "HelperFunction.h"

#include "Currency.h"
#include "DBTable.h"
#include "DbConnection.h"
#include "DbQuery.h"
#include "MemDataSet.h"
#include "Resources.h"
#include "RichText.h"
#include "dmFirebird.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

std::string DecodeText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  return std::string(bytes);
}

// Reads one fixed-position number of a timestamp. A start past the end yields an empty group,
// because substr would throw std::out_of_range there, and so ends in the same EConvertError as a
// non-digit. Callers ask for at most four digits, so the int cannot overflow.
int DigitGroup(std::string_view timestamp, std::size_t at, std::size_t length) {
  const std::string_view group = at < timestamp.size() ? timestamp.substr(at, length) : std::string_view{};
  if (group.empty() || !std::all_of(group.begin(), group.end(), [](unsigned char c) { return std::isdigit(c); }))
    throw EConvertError("'" + std::string(group) + "' is not a valid integer value");
  int value = 0;
  for (char c : group) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::unique_ptr<TDbQuery> NewQuery() { return std::make_unique<TDbQuery>(GetConnection()); }

void SetParamFromField(TDbParam& param, const TDbField* field) {
  if (!field || field->IsNull()) param.Clear();
  else param.SetValue(field->Value());
}

void SetParamFromField(TDbParam& param, const TField* field) {
  if (!field || field->IsNull()) {
    param.Clear();
    return;
  }
  // The visitor needs an overload for each alternative of the field's variant. Currency goes over
  // as a decimal rather than a double, which keeps its decimals exact, and bytes are wrapped as a
  // blob so that they are not bound as text.
  struct TToParam {
    TDbValue operator()(std::monostate) const { return std::monostate{}; }
    TDbValue operator()(const std::string& s) const { return s; }
    TDbValue operator()(std::int64_t n) const { return n; }
    TDbValue operator()(double x) const { return x; }
    TDbValue operator()(Currency c) const { return TDbDecimal::FromCurrency(c); }
    TDbValue operator()(TDateTime t) const { return t; }
    TDbValue operator()(bool b) const { return b; }
    TDbValue operator()(const TBytes& bytes) const { return TDbBlob{std::string(bytes.begin(), bytes.end())}; }
  };
  param.SetValue(std::visit(TToParam{}, field->Value()));
}

void SetParamStringOrNull(const std::string& value, TDbParam& param) {
  // all_of is true for an empty range, so "" counts as blank just like "  ". The unsigned char
  // matters: isspace is undefined for negative values, which UTF-8 bytes can be in a signed char.
  const bool blank = std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isspace(c); });
  if (blank) param.Clear();
  else param.SetString(value);
}

std::string LoadResourceText(std::string_view name, std::string_view type) {
  const std::string text = DecodeText(LoadResourceData(name, type));
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", i);
    // Only a last line without a break gets here and has one added; text that already ends in a
    // break leaves through the loop condition. "a\nb" becomes "a\r\nb\r\n", and empty text stays
    // empty.
    if (end == std::string::npos) {
      out.append(text, i, std::string::npos);
      out += "\r\n";
      break;
    }
    out.append(text, i, end - i);
    out += "\r\n";
    // CR LF counts as one break; a lone CR or LF is one too, so blank lines survive.
    i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}

std::string GetLatestVersionFromDB(const std::string& dbPath) {
  if (!std::filesystem::exists(dbPath)) return "";
  TDbConnectionParams params = GetConnection().Params();
  params.Database = dbPath;
  TDbConnection connection(params);
  connection.Connect();
  TDbQuery q(connection);
  q.SetSQL("SELECT RDB$RELATION_NAME\r\nFROM RDB$RELATIONS\r\nWHERE RDB$SYSTEM_FLAG = 0\r\n"
           "AND RDB$VIEW_BLR IS NULL\r\nORDER BY RDB$RELATION_NAME");
  q.Open();
  std::vector<std::string> stamps;
  for (; !q.Eof(); q.Next()) {
    std::string name = q.FieldByName("RDB$RELATION_NAME").AsString();
    // Strips the padding blanks of the system column. For an all-blank name find_last_not_of gives
    // npos, and npos + 1 wraps to 0, which erases everything.
    name.erase(name.find_last_not_of(' ') + 1);
    if (std::string stamp = TDBTable::StampOf(name); !stamp.empty()) stamps.push_back(std::move(stamp));
  }
  connection.Disconnect();
  if (stamps.empty()) return "";
  // Stamps are fixed-width digits with the year first, so the greatest text is also the latest
  // moment.
  return *std::max_element(stamps.begin(), stamps.end());
}

TDateTime TimestampToDateTime(std::string_view timestamp) {
  const int year = DigitGroup(timestamp, 0, 4);
  const int month = DigitGroup(timestamp, 4, 2);
  const int day = DigitGroup(timestamp, 6, 2);
  const int hour = DigitGroup(timestamp, 8, 2);
  const int minute = DigitGroup(timestamp, 10, 2);
  const int second = DigitGroup(timestamp, 12, 2);
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
  // ok() knows month lengths and leap years, so 20230229 fails here. Year 0 is valid to chrono and
  // needs its own check.
  if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59)
    throw EConvertError("'" + std::string(timestamp) + "' is not a valid date and time");
  return MakeDateTime(year, unsigned(month), unsigned(day), unsigned(hour), unsigned(minute), unsigned(second));
}

std::string RichTextToPlainText(const TDbField& field) {
  return field.IsNull() ? std::string() : RichTextToPlainText(field.AsBlob());
}
