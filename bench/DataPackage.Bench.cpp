// Importing a data package of 100 000 rows over four tables (a number, two texts, an amount and a
// moment per row), against the same rows inserted by a plain isql-fb script of INSERT statements
// into a database of its own. Both runs create their tables. Counters: rows per second of each and
// the ratio of the import's rate to the script's (the goal is at least 0.5).

#include <AppConfig.h>
#include <ImportDatabase.h>
#include <PosDialogs.h>
#include <dmFirebird.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Tables = 4;
constexpr int RowsPerTable = 25000;
constexpr int TotalRows = Tables * RowsPerTable;
constexpr const char* Stamp = "20260101000000";

// Does not double quotes inside the text; the codes, descriptions and moments that Row passes
// contain none.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs the command through the shell and returns its standard output without trailing newlines. A
// pipe that cannot be opened gives an empty string, the exit status is not reported, and error
// text is caught only when the command itself adds 2>&1.
std::string Run(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

std::string TableName(int t) { return "BENCH_ROWS" + std::to_string(t); }

// Both the package's schema and the isql script take their columns from here, so the two runs fill
// identical tables. The order must match the fields of Row and the CSV header.
std::string Columns() {
  return "(ID INTEGER NOT NULL, CODE VARCHAR(30), DESCRIPTION VARCHAR(100), PRICE NUMERIC(18,4), UPDATED TIMESTAMP)";
}

// Row 12345 gets the price 345.345: 12345 % 1000, then 1000 + 3345 = 4345 without its first digit.
// Adding 1000 keeps leading zeros, so row 5 gives 5.005. Minutes stay between 10 and 59, which
// needs no padding. The CSV form is unquoted, so the texts must stay free of commas.
std::string Row(int t, int i, const char* separator, bool sql) {
  const std::string code = "C" + std::to_string(t) + "-" + std::to_string(i);
  const std::string description = "Item number " + std::to_string(i) + " of table " + std::to_string(t);
  const std::string price = std::to_string(i % 1000) + "." + std::to_string(1000 + i % 9000).substr(1);
  const std::string when = "2026-01-01 10:" + std::to_string(10 + i % 50) + ":00";
  return std::to_string(i) + separator + (sql ? Quote(code) : code) + separator + (sql ? Quote(description) : description) +
         separator + price + separator + (sql ? Quote(when) : when);
}

// Must exist before the database path is asked for and outlive every use of the files. The
// environment variables are set for the whole process and are not put back.
struct TBenchFolders {
  fs::path Root;
  TBenchFolders() {
    std::string pattern = (fs::temp_directory_path() / "kassora-bench-package-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, hence a writable std::string instead of a
    // literal.
    Root = ::mkdtemp(pattern.data());
    for (const char* name : {"local", "shared", "tmp", "source/data", "out"}) fs::create_directories(Root / name);
    ::setenv("LOCALAPPDATA", (Root / "local").c_str(), 1);
    ::setenv("ALLUSERSPROFILE", (Root / "shared").c_str(), 1);
    ::setenv("TMPDIR", (Root / "tmp").c_str(), 1);
  }
  ~TBenchFolders() {
    // With an error code, remove_all reports a failed deletion without throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

void BM_ImportVersusIsql(benchmark::State& state) {
  TBenchFolders folders;
  std::ofstream schema(folders.Root / "source" / "schema.sql");
  std::ofstream script(folders.Root / "isql.sql");
  // Makes isql commit each CREATE TABLE by itself, so that the INSERT statements after it can use
  // the table.
  script << "SET AUTODDL ON;\n";
  for (int t = 0; t < Tables; ++t) {
    schema << "CREATE TABLE " << TableName(t) << " " << Columns() << ";\n";
    script << "CREATE TABLE " << TableName(t) << " " << Columns() << ";\n";
    std::ofstream csv(folders.Root / "source" / "data" / (TableName(t) + ".csv"));
    csv << "ID,CODE,DESCRIPTION,PRICE,UPDATED\n";
    for (int i = 1; i <= RowsPerTable; ++i) {
      csv << Row(t, i, ",", false) << "\n";
      script << "INSERT INTO " << TableName(t) << " VALUES (" << Row(t, i, ", ", true) << ");\n";
    }
  }
  // Closing flushes the last buffered rows before other processes read the files.
  schema.close();
  script << "COMMIT;\n";
  script.close();
  // The tool's printed output is taken as the path of the package to import.
  const std::string package =
      Run("/usr/bin/python3 '" KASSORA_SOURCE_DIR "/tools/make-data-package' --version 1.0.0 --stamp " +
          std::string(Stamp) + " --source '" + (folders.Root / "source").string() + "' --out '" +
          (folders.Root / "out").string() + "'");

  ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
  int errors = 0;
  // Answers OK to each message so that the import does not wait for a user. Messages that mention
  // the weight scale are not counted as errors. The hook holds a reference to the local counter,
  // so it has to be removed before this function returns.
  SetPosMessageHook([&](const TPosMessage& m) {
    if (m.Text.find("weight scale") == std::string::npos) ++errors;
    return int(mrOk);
  });
  SetImportStatusHook([](const std::string&) {});
  double importSeconds = 0, isqlSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ImportDataPackage(package);
    importSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // A new file name per round, because CREATE DATABASE fails on a file that exists. Creating it
    // is left out of isqlSeconds.
    const std::string database = (folders.Root / ("isql" + std::to_string(++round) + ".fdb")).string();
    Run("echo \"CREATE DATABASE '" + database + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\" | isql-fb -q 2>&1");
    const auto isqlStart = std::chrono::steady_clock::now();
    const std::string output = Run("isql-fb -q -ch UTF8 -user SYSDBA -i '" + (folders.Root / "isql.sql").string() +
                                   "' '" + database + "' 2>&1");
    isqlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - isqlStart).count();
    // With -q a successful script prints nothing, so any output is treated as a failure.
    if (!output.empty()) state.SkipWithError(("isql-fb: " + output.substr(0, 200)).c_str());
    // The reported time spans the import, the creation of the database and the script together;
    // the rates below use the separate sums.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (errors) state.SkipWithError("the import failed");
  SetPosMessageHook({});
  SetImportStatusHook({});
  DisconnectDatabase();
  // Rows of all iterations over their summed seconds: two rounds taking 4 s together give 200000 /
  // 4 = 50000 rows per second.
  const double importRate = TotalRows * double(state.iterations()) / importSeconds;
  const double isqlRate = TotalRows * double(state.iterations()) / isqlSeconds;
  state.counters["import_rows_per_s"] = importRate;
  state.counters["isql_rows_per_s"] = isqlRate;
  state.counters["ratio"] = importRate / isqlRate;
}
BENCHMARK(BM_ImportVersusIsql)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
