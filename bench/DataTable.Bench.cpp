// The server-side data table over a Firebird table of 100 000 rows: the time until a new search
// answers its first page, the time of a whole load, the time of a page served from the cache, and
// the heap each cached row takes (malloc's bytes in use before and after a whole load).

#include <BackOfficeFixture.h>
#include <DataTable.DB.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

using namespace DataTable;
using namespace Framework;

namespace {

constexpr int Rows = 100000;

// Conn is declared after Fixture, so it is opened from a finished fixture and closed before the
// fixture goes.
struct TBenchData {
  TBackOfficeFixture Fixture;
  std::unique_ptr<TDBConnection> Conn;
  TBenchData() : Conn(Fixture.Connect()) {
    Conn->Execute(TSqlText{"CREATE TABLE ARTICLES (ID INTEGER, CODE VARCHAR(12), NAME VARCHAR(60), PRICE NUMERIC(15,4))", {}});
    // The recursion yields 0 to 999 and is crossed with its first hundred values: 1000 * 100 =
    // 100000 distinct numbers, 12 and 34 giving 1234. One recursion over all rows would pass
    // Firebird's depth limit of 1024.
    Conn->Execute(TSqlText{
        "INSERT INTO ARTICLES (ID, CODE, NAME, PRICE) WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE "
        "UNION ALL SELECT I + 1 FROM N WHERE I < 999) SELECT A.I * 100 + B.I, 'A' || (A.I * 100 + B.I), "
        "'Article number ' || (A.I * 100 + B.I), (A.I * 100 + B.I) / 7.0 FROM N A CROSS JOIN N B WHERE B.I < 100",
        {}});
  }
};

// Filled on the first call and then shared by the benchmarks, which call it before their loops to
// keep the inserts out of the timing.
TBenchData& Data() {
  static TBenchData data;
  return data;
}

// Hands over two functions, each building a fresh statement per call, so no clause object is
// shared between calls. Both must select from the same table for the count to fit the rows.
std::unique_ptr<DB::TDBDataTable> NewTable() {
  auto rows = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    for (const char* column : {"ID", "CODE", "NAME", "PRICE"}) s->AddColumn(column);
    s->AddFrom(std::make_shared<TSQLTableClause>("ARTICLES"));
    s->AddOrderBy(Column("ID"));
    return s;
  };
  auto count = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    s->AddColumn(std::make_shared<TSQLCountAll>());
    s->AddFrom(std::make_shared<TSQLTableClause>("ARTICLES"));
    return s;
  };
  return std::make_unique<DB::TDBDataTable>(*Data().Conn, rows, count);
}

// A length of -1 asks for all rows, which the whole-load and cached-page runs rely on.
Params::TDataTableParams Request(int start, int length, std::string search = {}) {
  Params::TDataTableParams params;
  params.SetStart(start);
  params.SetLength(length);
  for (const char* data : {"id", "code", "name", "price"}) params.Columns().Add().Data = data;
  params.Search().SetValue(std::move(search));
  return params;
}

// A new table per iteration keeps one search from being answered by the rows of another. The text
// cycles from "number 1" to "number 9".
void BM_FirstPageOfNewSearch(benchmark::State& state) {
  Data();
  int search = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto table = NewTable();
    const auto params = Request(0, 10, "number " + std::to_string(search++ % 9 + 1));
    state.ResumeTiming();
    benchmark::DoNotOptimize(table->GetData(params));
    state.PauseTiming();
    table.reset();  // joins the loader, outside the measured time
    state.ResumeTiming();
  }
}

void BM_WholeLoad(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    state.PauseTiming();
    auto table = NewTable();
    // Taken once the table object exists, so the difference is what the load added: 20000000 bytes
    // would be 200 per row.
    const std::size_t heapBefore = ::mallinfo2().uordblks;
    state.ResumeTiming();
    benchmark::DoNotOptimize(table->GetData(Request(0, -1)));
    state.PauseTiming();
    state.counters["heap_bytes_per_row"] = double(::mallinfo2().uordblks - heapBefore) / Rows;
    table.reset();
    state.ResumeTiming();
  }
}

void BM_CachedPage(benchmark::State& state) {
  Data();
  auto table = NewTable();
  // Fills the cache before timing starts; without it the first page would include the load.
  table->GetData(Request(0, -1));
  int start = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->GetData(Request(start, 25)));
    // Pages of 25 divide the 100000 rows evenly, so after the page at 99975 the start returns to 0
    // and each page is full.
    start = (start + 25) % Rows;
  }
}

}  // namespace

BENCHMARK(BM_FirstPageOfNewSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CachedPage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
