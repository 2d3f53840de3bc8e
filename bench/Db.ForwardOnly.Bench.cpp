// Reading 10 000 and 100 000 rows (number, text, amount, moment and a text BLOB of about 200 bytes,
// every field read) buffered by Open and forward-only by OpenForwardOnly: rows per second, the most
// rows the query held at once, and the peak heap the read added (malloc's bytes in use, sampled in
// an untimed pass after the open and every 16 rows, less those in use before the open).

#include <DbConnection.h>
#include <DbQuery.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr int TableRows = 100000;

struct TBenchDb {
  std::filesystem::path Folder;
  TDbConnection Connection;

  TBenchDb() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-bench-db-XXXXXX").string();
    Folder = ::mkdtemp(pattern.data());
    TDbConnectionParams params;
    params.Database = (Folder / "rows.fdb").string();
    params.Password = "masterkey";
    TDbConnection::CreateDatabase(params);
    Connection.SetParams(params);
    Connection.Connect();
    Connection.ExecSQL("CREATE TABLE ROWS_READ (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
                       "AMOUNT NUMERIC(18,4), AT_UTC TIMESTAMP, NOTE BLOB SUB_TYPE TEXT)");
    Connection.ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(TableRows) +
                       ") DO BEGIN INSERT INTO ROWS_READ VALUES (:I, 'Item name number ' || :I, :I * 1.2345, "
                       "DATEADD(:I SECOND TO TIMESTAMP '2026-01-01 00:00:00'), LPAD('note ' || :I, 200, '.')); "
                       "I = I + 1; END END");
  }
  ~TBenchDb() {
    Connection.Disconnect();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchDb& Db() {
  static TBenchDb db;
  return db;
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct TReadResult {
  int Rows = 0;
  std::size_t PeakHeap = 0;
  std::size_t PeakRowsHeld = 0;
};

// Reads the first `rows` rows, every field. With `sampleHeap` it also notes the heap in use after
// the open and every 16 rows; that sampling costs time, so the timed runs leave it out.
TReadResult Read(int rows, bool forwardOnly, bool sampleHeap) {
  TDbQuery q(Db().Connection);
  q.SetSQL("SELECT ID, NAME, AMOUNT, AT_UTC, NOTE FROM ROWS_READ WHERE ID <= :N ORDER BY ID");
  q.ParamByName("N").SetInt64(rows);
  if (sampleHeap) ::malloc_trim(0);
  const std::size_t before = sampleHeap ? HeapInUse() : 0;
  if (forwardOnly) q.OpenForwardOnly();
  else q.Open();
  std::size_t peak = sampleHeap ? HeapInUse() : 0;
  TReadResult result;
  for (; !q.Eof(); q.Next(), ++result.Rows) {
    benchmark::DoNotOptimize(q.Fields(0).AsInt64());
    benchmark::DoNotOptimize(q.Fields(1).AsString());
    benchmark::DoNotOptimize(q.Fields(2).AsCurrency());
    benchmark::DoNotOptimize(q.Fields(3).AsDateTime());
    benchmark::DoNotOptimize(q.Fields(4).AsString());
    if (sampleHeap && result.Rows % 16 == 0) peak = std::max(peak, HeapInUse());
  }
  result.PeakHeap = peak > before ? peak - before : 0;
  result.PeakRowsHeld = q.PeakRowsHeld();
  return result;
}

void ReadRows(benchmark::State& state, bool forwardOnly) {
  const int rows = int(state.range(0));
  const TReadResult measured = Read(rows, forwardOnly, true);
  for (auto _ : state)
    if (Read(rows, forwardOnly, false).Rows != rows) state.SkipWithError("wrong number of rows");
  if (measured.Rows != rows) state.SkipWithError("wrong number of rows");
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["peak_heap_MiB"] = double(measured.PeakHeap) / (1024.0 * 1024.0);
  state.counters["peak_rows_held"] = double(measured.PeakRowsHeld);
}

void BM_ReadBuffered(benchmark::State& state) { ReadRows(state, false); }
void BM_ReadForwardOnly(benchmark::State& state) { ReadRows(state, true); }

}  // namespace

BENCHMARK(BM_ReadBuffered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadForwardOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
