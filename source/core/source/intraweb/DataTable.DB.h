#pragma once

#include "DataTable.Params.h"

#include <Framework.SQL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Framework {
class TDBConnection;
}

namespace DataTable::DB {

// Answers the server-side requests of one table whose rows come from one select. A request's
// search and sort orders are applied to a fresh select; its rows are read once, on a loader
// thread with its own attachment, into a cache of row objects, and pages are served from that
// cache for as long as the select (text and values) stays the same. A request waits only until
// the rows of its own page are in (all rows when it asks for length -1), also when it comes while
// the load of its select is still reading.
//
// One request at a time: GetData is not to be called from two threads at once. A load whose
// select is no longer asked for is stopped and joined before a new load starts and before
// destruction.
class TDBDataTable {
public:
  using TGetSQL = std::function<std::shared_ptr<Framework::TSQLSelectClause>()>;

  // aConn: any connection to the database (open or not); the table keeps a closed copy and every
  // load attaches on its own thread. aGetSQL gives a fresh select of the rows, aGetSQL_RecordCount a
  // fresh select whose first column of its first row counts them; each is called anew per request.
  TDBDataTable(const Framework::TDBConnection& aConn, TGetSQL aGetSQL, TGetSQL aGetSQL_RecordCount);
  ~TDBDataTable();
  TDBDataTable(const TDBDataTable&) = delete;
  TDBDataTable& operator=(const TDBDataTable&) = delete;

  // The reply to one request as compact JSON: draw, recordsTotal, recordsFiltered, data (each row
  // with "DT_RowId", the text of its first member).
  // Throws EContent 400, naming the request field, for a negative start, an order column outside
  // the request's columns, or an order or search column whose data names no select column; such a
  // request leaves the cache and a running load alone. Throws EContent 500 when the load of its
  // rows fails (the next request loads again). A select column that is not a plain
  // column, or two columns with one key, throw std::logic_error.
  std::string GetData(const Params::TDataTableParams& aParams);

  // Loads started so far, for tests and measurements.
  int LoadCount() const { return FLoadCount; }

private:
  struct TLoadInput {
    Framework::TSqlText Rows;
    std::shared_ptr<Framework::TSQLSelectClause> FilteredCount;  // null without a search
    std::string CacheKey;
    std::int64_t PageEnd = -1;  // rows the waiting request needs; -1: all
  };
  void StartLoad(TLoadInput input);
  void RunLoad(const TLoadInput& input);
  void StopLoader();
  bool PageIsIn(std::int64_t pageEnd) const;

  std::unique_ptr<Framework::TDBConnection> FConn;  // closed; each load opens a clone on its thread
  TGetSQL FGetSQL;
  TGetSQL FGetSQL_RecordCount;

  std::mutex FLock;  // guards everything below but the thread and the stop flag
  std::condition_variable FRowsChanged;
  std::string FLoadKey;                   // key of the select the cache holds or is being filled with
  std::vector<std::string> FJsonObjects;  // the rows as compact JSON objects, in select order
  bool FCounted = false;                  // the two counts below are in
  bool FLoadEnded = false;                // every row is in, or the load failed
  std::int64_t FRowsWanted = -1;          // the waiting request's page end; -1: none or all rows
  std::int32_t FRecordCount = 0;
  std::int32_t FRecordCount_Filtered = 0;
  std::string FLoadError;  // why the last load failed; empty when it did not
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::atomic<int> FLoadCount{0};
};

}  // namespace DataTable::DB
