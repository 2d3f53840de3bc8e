/*
 * Answers paged, sorted and searched table requests from a cache of finished JSON rows that a
 * background thread fills. GetData checks the request against the select's columns, renders the
 * select twice (bound to run it, literal as the cache key) and starts a load only when the key is
 * new or the last load failed. RunLoad counts first, then appends row by row under FLock, while
 * GetData sleeps on FRowsChanged until its page is in. The cached state may be reset only after
 * StopLoader has joined the previous thread.
 */
#include "DataTable.DB.h"

#include "Content.Error.IW.h"

#include <AsciiText.h>
#include <DbQuery.h>
#include <Framework.Connection.h>
#include <Framework.JSON.h>

#include <map>
#include <stdexcept>

namespace DataTable::DB {
namespace {

using Framework::TSqlPart;

// Select column name text by key: "A.CODE" and "CODE" both under CODE.
std::map<std::string, std::string> ColumnMap(const Framework::TSQLSelectClause& select) {
  std::map<std::string, std::string> map;
  for (const auto& [expr, alias] : select.Columns()) {
    const auto* column = dynamic_cast<const Framework::TSQLColumn*>(expr.get());
    if (!column) throw std::logic_error("DataTable.DB: a select column of a data table must be a plain column");
    const std::string name = column->NameText();
    std::string key = name;
    // Only the part between the first and second dot becomes the key: "A.CODE" gives CODE, and
    // "A.B.C" gives B.
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
      key = name.substr(dot + 1);
      key = key.substr(0, key.find('.'));
    }
    key = UpperAsciiText(key);
    // Requests name a column by key alone, so "A.CODE" and "B.CODE" in one select could not be
    // told apart.
    if (!map.emplace(key, name).second)
      throw std::logic_error("DataTable.DB: two select columns have the key " + key);
  }
  return map;
}

[[noreturn]] void Reject(const std::string& message) { throw EContent(400, message); }

// The request's text serves only as a lookup key; the SQL gets the select's own column name. The
// result refers into the map, which must outlive it.
const std::string& MappedColumn(const std::map<std::string, std::string>& map, const std::string& data,
                                const std::string& field) {
  const auto it = map.find(UpperAsciiText(data));
  if (it == map.end()) Reject(field + " names no column of the table: " + data);
  return it->second;
}

// UPPER(column) LIKE '%TEXT%' ESCAPE '\': the search text matches literally, so "50%" does not
// find "500". Letters are upper-cased as ASCII. The pattern is cast because Firebird would
// otherwise give the parameter the column's length and refuse a longer search text.
class TSearchPredicate : public Framework::ISQLClause {
public:
  // The text is escaped before the outer percent signs are added, so only those two act as
  // wildcards.
  TSearchPredicate(const std::string& column, const std::string& upperText)
      : FColumn(column), FPattern("%" + Framework::EscapeLikeText(upperText) + "%") {}
  void Write(Framework::TSqlWriter& writer) const override {
    writer << FColumn << " LIKE CAST(";
    writer.AddValue(TDbValue(FPattern));
    writer << " AS VARCHAR(8191)) ESCAPE '\\'";
  }

private:
  Framework::TSQLUpper FColumn;
  std::string FPattern;
};

TSqlPart SearchPredicate(const std::string& column, const std::string& upperText) {
  return std::make_shared<TSearchPredicate>(column, upperText);
}

// An existing condition is kept as the first operand of an AND, so a search can only narrow the
// select.
void AddCondition(Framework::TSQLSelectClause& select, const TSqlPart& condition) {
  if (select.Where())
    select.SetWhere(std::make_shared<Framework::TSQLAndBooleanExpr>(std::vector<TSqlPart>{select.Where(), condition}));
  else
    select.SetWhere(condition);
}

std::int64_t FirstInteger(Framework::TDBConnection& conn, const Framework::TSQLSelectClause& select) {
  TDbQuery query(conn.Db());
  conn.Render(select).ApplyTo(query);
  query.Open();
  if (query.Eof() || query.FieldCount() == 0) throw std::runtime_error("The row count of the table gave no row");
  return query.Fields(0).AsInt64();
}

// Relies on ordered_json keeping insertion order: the first select column identifies the row. A
// string is taken without its quotes, the number 12 gives "12", and an empty row or a null gives
// the empty text.
std::string RowIdText(const nlohmann::ordered_json& row) {
  if (row.empty()) return {};
  const nlohmann::ordered_json& first = row.begin().value();
  if (first.is_null()) return {};
  return first.is_string() ? first.get<std::string>() : first.dump();
}

// The row as the reply sends it: the converter's object with "DT_RowId" last.
std::string CachedRow(nlohmann::ordered_json row) {
  const std::string rowId = RowIdText(row);
  row["DT_RowId"] = rowId;
  // Invalid UTF-8 is replaced; with the default handler dump would throw, and one bad byte would
  // fail the whole load.
  return row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

TDBDataTable::TDBDataTable(const Framework::TDBConnection& aConn, TGetSQL aGetSQL, TGetSQL aGetSQL_RecordCount)
    : FConn(aConn.Clone()), FGetSQL(std::move(aGetSQL)), FGetSQL_RecordCount(std::move(aGetSQL_RecordCount)) {}

TDBDataTable::~TDBDataTable() { StopLoader(); }

// A finished thread stays joinable and must be joined before FThread is assigned again. The flag
// is read only between rows, so the join also waits out the counts and the opening of the query.
// It is reset afterwards, or the next load would stop at its first row.
void TDBDataTable::StopLoader() {
  if (!FThread.joinable()) return;
  FStop = true;
  FThread.join();
  FStop = false;
}

// Call with FLock held. An ended load satisfies any page, even a short or failed one, so no
// request waits for rows that cannot come. The counts are needed even for a page of no rows,
// because the reply carries them.
bool TDBDataTable::PageIsIn(std::int64_t pageEnd) const {
  return FLoadEnded || (FCounted && pageEnd >= 0 && std::int64_t(FJsonObjects.size()) >= pageEnd);
}

std::string TDBDataTable::GetData(const Params::TDataTableParams& aParams) {
  const std::shared_ptr<Framework::TSQLSelectClause> select = FGetSQL();
  const std::map<std::string, std::string> columns = ColumnMap(*select);

  if (aParams.Start() < 0) Reject("start must not be negative");
  const std::string& searchText = aParams.Search().Value;
  // Every order column is checked before the select is changed, so the columns.at calls further
  // down always find their key.
  for (int i = 0; i < aParams.Orders().Count(); ++i) {
    const Params::TDataTableOrder& order = aParams.Orders().Items(i);
    const std::string field = "order[" + std::to_string(i) + "][column]";
    if (order.Column < 0 || order.Column >= aParams.Columns().Count()) Reject(field + " is not a column of the request");
    MappedColumn(columns, aParams.Columns().Items(order.Column).Data, field);
  }
  if (!searchText.empty()) {
    for (int i = 0; i < aParams.Columns().Count(); ++i) {
      const std::string& data = aParams.Columns().Items(i).Data;
      if (!data.empty()) MappedColumn(columns, data, "columns[" + std::to_string(i) + "][data]");
    }
  }

  // The request's orders replace those of the select; a request without orders keeps the select's
  // own.
  if (aParams.Orders().Count() > 0) {
    select->ClearOrderBy();
    for (int i = 0; i < aParams.Orders().Count(); ++i) {
      const Params::TDataTableOrder& order = aParams.Orders().Items(i);
      select->AddOrderBy(Framework::Column(columns.at(UpperAsciiText(aParams.Columns().Items(order.Column).Data))),
                         order.Direction == TOrderDirection::od_Descending);
    }
  }

  TLoadInput input;
  if (!searchText.empty()) {
    auto anyColumn = std::make_shared<Framework::TSQLOrBooleanExpr>();
    const std::string upperText = UpperAsciiText(searchText);
    for (int i = 0; i < aParams.Columns().Count(); ++i) {
      const std::string& data = aParams.Columns().Items(i).Data;
      if (!data.empty()) anyColumn->Add(SearchPredicate(columns.at(UpperAsciiText(data)), upperText));
    }
    // The count select gets the same condition as the row select, so it must know the same table
    // aliases and column names.
    input.FilteredCount = FGetSQL_RecordCount();
    AddCondition(*select, anyColumn);
    AddCondition(*input.FilteredCount, anyColumn);
  }
  input.Rows = Framework::Render(*select, Framework::TSqlMode::Bound);
  // The cache is named by the text with its values written in, so two searches never share it.
  input.CacheKey = Framework::Render(*select, Framework::TSqlMode::Literal).Sql;
  // Start 20 with length 10 needs 30 rows. A negative length other than -1 counts as 0, and the
  // sum is made in 64 bits so that it cannot overflow.
  input.PageEnd = aParams.Length() == -1 ? -1 : std::int64_t(aParams.Start()) + std::max(aParams.Length(), 0);

  std::unique_lock lock(FLock);
  if (input.CacheKey != FLoadKey || !FLoadError.empty()) {
    // The loader takes FLock for each row it stores; joining it with the lock held would deadlock.
    lock.unlock();
    StopLoader();
    lock.lock();
    FLoadKey = input.CacheKey;
    FJsonObjects.clear();
    FCounted = false;
    FLoadEnded = false;
    FLoadError.clear();
    lock.unlock();
    StartLoad(input);
    lock.lock();
  }
  // Set under the same lock that the wait checks with: either the rows are in already, or the
  // loader sees the mark before it adds the next one.
  FRowsWanted = input.PageEnd;
  FRowsChanged.wait(lock, [&] { return PageIsIn(input.PageEnd); });
  FRowsWanted = -1;
  if (!FLoadError.empty()) throw EContent(500, "The rows of the table could not be read: " + FLoadError);

  std::string reply = "{\"draw\":" + std::to_string(aParams.Draw()) + ",\"recordsTotal\":" +
                      std::to_string(FRecordCount) + ",\"recordsFiltered\":" +
                      std::to_string(FRecordCount_Filtered) + ",\"data\":[";
  // With 42 rows, start 40 and length 10, the end 50 is cut to 42 and two rows are sent. A start
  // beyond the last row gives an empty data array.
  const std::size_t start = std::size_t(aParams.Start());
  std::size_t end = start;
  if (aParams.Length() == -1) end = FJsonObjects.size();
  else if (aParams.Length() > 0) end = start + std::size_t(aParams.Length());
  end = std::min(end, FJsonObjects.size());
  for (std::size_t i = start; i < end; ++i) {
    if (i > start) reply += ',';
    reply += FJsonObjects[i];
  }
  reply += "]}";
  return reply;
}

void TDBDataTable::StartLoad(TLoadInput input) {
  ++FLoadCount;
  // The thread owns its input, since GetData may return while the load is still reading. FThread
  // must not be joinable here.
  FThread = std::thread([this, input = std::move(input)] { RunLoad(input); });
}

void TDBDataTable::RunLoad(const TLoadInput& input) {
  std::string error;
  try {
    const std::unique_ptr<Framework::TDBConnection> conn = FConn->Clone();
    conn->Open();
    conn->StartTransaction();
    try {
      // This runs on the loader thread, so the function given to the constructor must work away
      // from the request's thread.
      const std::int64_t total = FirstInteger(*conn, *FGetSQL_RecordCount());
      const std::int64_t filtered = input.FilteredCount ? FirstInteger(*conn, *input.FilteredCount) : total;
      TDbQuery query(conn->Db());
      input.Rows.ApplyTo(query);
      query.OpenForwardOnly();
      {
        // The counts are published before the first row, which lets a request be answered while
        // later rows are still being read.
        std::lock_guard guard(FLock);
        FRecordCount = std::int32_t(total);
        FRecordCount_Filtered = std::int32_t(filtered);
        FCounted = true;
      }
      FRowsChanged.notify_all();
      // A stopped load ends like a complete one although rows are missing; GetData clears the
      // cache right after joining it.
      for (; !query.Eof() && !FStop; query.Next()) {
        // The conversion is done before the lock is taken, so a request is held up only for the
        // append.
        std::string row = CachedRow(Framework::QueryRowToJSON(query));
        std::lock_guard guard(FLock);
        FJsonObjects.push_back(std::move(row));
        // Equality wakes the request once, on the last row of its page; a page cut short by the
        // end of the data is woken by the final notify.
        if (FRowsWanted >= 0 && std::int64_t(FJsonObjects.size()) == FRowsWanted) FRowsChanged.notify_all();
      }
      query.Close();
      conn->Commit();
    } catch (...) {
      try {
        conn->Rollback();
      } catch (const std::exception&) {
        // The read failed already; that error is the one the request reports.
      }
      throw;
    }
  } catch (const std::exception& e) {
    error = e.what();
    // GetData reads an empty text as success, so a failure without a message needs one.
    if (error.empty()) error = "unknown error";
  }
  {
    // Both are set under one lock, so a request that sees the load ended also sees its error.
    std::lock_guard guard(FLock);
    FLoadError = std::move(error);
    FLoadEnded = true;
  }
  FRowsChanged.notify_all();
}

}  // namespace DataTable::DB
