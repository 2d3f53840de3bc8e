/*
 * A package is unpacked into a private folder, its table script is run, its data files are loaded
 * into the new tables, and then the program is switched over to them. RunImport holds the order:
 * tables are created and committed in one transaction, rows go in through a second, and the
 * finishing steps follow that commit. TCreatedTables carries the stamp, the table names and the
 * zoned columns from the script to the loading step. ImportStatistics is filled on the way and
 * shown near the end. Errors that stop the import travel up to ImportDataPackage, which shows
 * them.
 */
#include "ImportDatabase.h"

#include "CreateTableScript.h"
#include "ImportStatus.fm.h"

#include <AppConfig.h>
#include <AsciiText.h>
#include <AppSession.h>
#include <BackupArchive.h>
#include <DBTable.h>
#include <DBVersion.Controller.h>
#include <DbQuery.h>
#include <DbSqlParams.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <PosRegistry.h>
#include <ReportTypes.h>
#include <DefaultTemplates.h>
#include <Report.h>
#include <TimeHelpers.h>
#include <WeightScaleExport.h>
#include <dmFirebird.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// The two pending values are written by StoreSyncValues after the rows are committed and then
// cleared, so a failed load leaves them unstored. ImportFolder is set for the length of an import
// and emptied again by the destructor of TPackageFolder.
TDateTime PendingSyncTime{};
std::string PendingAccessToken;
std::string ImportFolder;
TImportStatistics ImportStatistics;

namespace {

// Counted in stamps, newest first, with the set just imported among them.
constexpr int GenerationsKept = 5;
constexpr const char* ScriptName = "CREATE_TABLE.sql";
constexpr std::string_view DataFileEnding = "_INSERT.fds";

TImportStatusHook StatusHook;

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  // The length test comes first: without it the subtraction would wrap round for a text shorter
  // than the ending.
  return text.size() >= ending.size() && SameTextAscii(text.substr(text.size() - ending.size()), ending);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + path.string());
  std::ostringstream bytes;
  // An empty file sets the fail state on bytes, not on in, so it is returned as an empty string
  // and not reported as an error.
  bytes << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Cannot read " + path.string());
  return bytes.str();
}

// A folder of ours only: made with mode 0700 when missing; an existing one must be a real folder
// (not a link) owned by this user, since the temporary folder is shared with everyone, and is
// closed to others.
void EnsurePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("Cannot create " + folder.string() + ": " + std::strerror(errno));
  struct stat info {};
  // lstat looks at a link itself and not at its target, so a link is no folder here. Type and
  // owner are settled before the mode is touched; 0755 & 0077 leaves 0055, so such a folder is set
  // to 0700.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0))
    throw std::runtime_error("The folder " + folder.string() + " is not private to this user");
}

// Which entries of a package are unpacked: the script and the data files at the top level, and
// the templates from any folder, each under its base name.
std::string PackageEntryTarget(const std::string& entryName) {
  const bool topLevel = entryName.find_first_of("/\\:") == std::string::npos;
  // The script gets its fixed spelling whatever case the package uses, because
  // RunCreateTableScript opens it by that name and the file system may tell case apart.
  if (topLevel && SameTextAscii(entryName, ScriptName)) return ScriptName;
  if (topLevel && EndsWithNoCase(entryName, DataFileEnding)) return entryName;
  const auto slash = entryName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
  // For example reports/A1_Sales.fr3 becomes A1_Sales.fr3. The empty result below stands for an
  // entry that is not unpacked.
  if (EndsWithNoCase(base, ".fr3") && base.find(':') == std::string::npos) return base;
  return {};
}

// The package folder: SyncTempFolder/Kassora_Import/<package file name>, removed in every case.
class TPackageFolder {
public:
  explicit TPackageFolder(const std::string& packagePath) {
    const fs::path import = fs::path(SyncTempFolder()) / "Kassora_Import";
    EnsurePrivateFolder(SyncTempFolder());
    EnsurePrivateFolder(import);
    FPath = import / fs::path(packagePath).filename();
    std::error_code ec;
    fs::remove_all(FPath, ec);  // what an earlier, interrupted import left
    // Here an existing folder is an error, unlike in EnsurePrivateFolder: the import has to start
    // in a new, empty one.
    if (::mkdir(FPath.c_str(), 0700) != 0)
      throw std::runtime_error("Cannot create " + FPath.string() + ": " + std::strerror(errno));
  }
  ~TPackageFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which matters in a destructor that may
    // run while an exception is on its way.
    fs::remove_all(FPath, ec);
    ImportFolder.clear();
  }
  TPackageFolder(const TPackageFolder&) = delete;
  TPackageFolder& operator=(const TPackageFolder&) = delete;
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

struct TCreatedTables {
  std::string Suffix;
  std::set<std::string> Tables;                                  // stored names
  // A table without zoned columns has an empty list here, so a lookup by a name in Tables finds an
  // entry.
  std::map<std::string, std::vector<std::string>> ZonedColumns;  // per stored name
};

bool RelationExists(const std::string& name) {
  auto query = NewQuery();
  query->SetSQL("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T");
  query->ParamByName("T").SetString(name);
  query->Open();
  return !query->Eof();
}

void CreateTableVersion(const TCheckedStatement& statement) {
  if (statement.MayReplace && RelationExists(statement.Table)) {
    ++ImportStatistics.TablesRecreated;
    GetConnection().ExecSQL("DROP TABLE " + QuotedIdentifier(statement.Table));
  }
  auto query = NewQuery();
  query->SetSQL(statement.Sql);
  query->ExecSQL();
}

// Reads and checks the whole script before running any of it, so a refused statement changes
// nothing; then creates the tables and indexes in the order the script gives.
TCreatedTables RunCreateTableScript(const fs::path& folder) {
  const fs::path path = folder / ScriptName;
  // symlink_status does not follow a link, so a link in the script's place counts as no script.
  if (!fs::is_regular_file(fs::symlink_status(path))) throw std::runtime_error("No CREATE script found.");
  const TCreateTableScript script = ParseCreateTableScript(ReadFileBytes(path));
  ++ImportStatistics.FilesProcessed;

  TCreatedTables created;
  created.Suffix = script.Suffix;
  std::vector<TCheckedStatement> checked;
  try {
    if (!script.StrayLines.empty())
      throw std::runtime_error("Refused statement in the table script: " + script.StrayLines.front());
    for (const TScriptStatement& statement : script.Statements) {
      if (statement.IsIndex) {
        // Only tables checked so far are in the set, so an index has to stand after its table in
        // the script.
        checked.push_back(CheckIndexStatement(statement.Text, created.Tables));
      } else {
        checked.push_back(CheckTableStatement(statement.Text, script.Suffix));
        created.Tables.insert(checked.back().Table);
        created.ZonedColumns[checked.back().Table] = checked.back().TimeZoneColumns;
      }
    }
  } catch (const std::exception&) {
    ++ImportStatistics.Errors;
    throw;
  }
  for (const TCheckedStatement& statement : checked) {
    try {
      if (statement.IsIndex) {
        GetConnection().ExecSQL(statement.Sql);
      } else {
        CreateTableVersion(statement);
        ++ImportStatistics.TablesCreated;
      }
    } catch (const std::exception&) {
      ++ImportStatistics.Errors;
      throw;
    }
  }
  return created;
}

std::vector<fs::path> ListDataFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink() && EndsWithNoCase(entry.path().filename().string(), DataFileEnding))
      files.push_back(entry.path());
  // Directory order is unspecified; sorting makes the load order, and so the file a failure stops
  // at, repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Trimmed column names of a table, in their order.
std::vector<std::string> TableColumns(const std::string& table) {
  auto query = NewQuery();
  query->SetSQL("SELECT TRIM(RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T "
                "ORDER BY RDB$FIELD_POSITION");
  query->ParamByName("T").SetString(table);
  query->Open();
  std::vector<std::string> columns;
  for (; !query->Eof(); query->Next()) columns.push_back(query->FieldByName("NAME").AsString());
  return columns;
}

// Our dataset files begin with this; anything else (other programs' dataset files) is refused
// before it is read.
bool IsOurDataSetFile(const fs::path& path) {
  static constexpr char Magic[8] = {'K', 'S', 'D', 'S', 'E', 'T', 0x1A, 0x0A};
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  return in.read(head, sizeof head) && std::equal(head, head + 8, Magic);
}

// Inserts the rows of one loaded data file into `table` through one prepared statement: only the
// table's own columns, matched by name, are written.
int MoveRows(TMemDataSet& data, const std::string& table, const std::vector<std::string>& zonedColumns) {
  struct TMapped {
    TField* Field;
    bool Zoned;
  };
  std::vector<TMapped> mapped;
  std::string columns, values;
  for (const std::string& column : TableColumns(table)) {
    TField* field = data.FindField(column);
    if (!field) continue;
    const bool zoned = std::find(zonedColumns.begin(), zonedColumns.end(), column) != zonedColumns.end();
    mapped.push_back({field, zoned});
    columns += (columns.empty() ? "" : ", ") + QuotedIdentifier(column);
    // The number in the name is the place in mapped. For a table with CODE, NAME and UOM and a
    // file without NAME, the columns are CODE and UOM and the values :P0 and :P1; NAME is left to
    // the table's default.
    values += (values.empty() ? ":P" : ", :P") + std::to_string(mapped.size() - 1);
  }
  if (mapped.empty()) throw std::runtime_error("the file has no column of table " + table);
  auto query = NewQuery();
  query->SetSQL("INSERT INTO " + QuotedIdentifier(table) + " (" + columns + ") VALUES (" + values + ")");
  int inserted = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    for (std::size_t i = 0; i < mapped.size(); ++i) {
      TDbParam& param = query->Params(i);
      const TField& field = *mapped[i].Field;
      // The file holds wall-clock times; a column "with time zone" keeps the UTC instant.
      if (mapped[i].Zoned && !field.IsNull() && field.DataType() == TFieldType::DateTime)
        param.SetDateTimeOffset(TDateTimeOffset::FromLocal(field.AsDateTime()));
      else
        SetParamFromField(param, &field);
    }
    query->ExecSQL();
    ++inserted;
  }
  return inserted;
}

void LoadTableDataFiles(const fs::path& folder, const TCreatedTables& created) {
  const std::vector<fs::path> files = ListDataFiles(folder);
  if (files.empty()) throw std::runtime_error("No .fds data files found in export.");
  TMemDataSet data;
  for (const fs::path& file : files) {
    ++ImportStatistics.FilesProcessed;
    const std::string baseName = file.stem().string();
    try {
      std::string table = UpperAsciiText(baseName);
      // ITEM_INSERT.fds has the stem ITEM_INSERT; dropping 7 characters leaves ITEM, to which the
      // stamp is added before the name is mapped as the script's was. Without the same mapping the
      // lookup in Tables would miss shortened names.
      if (table.ends_with("_INSERT")) table.resize(table.size() - 7);
      if (!created.Suffix.empty()) table += "_" + created.Suffix;
      table = TDBTable::StoredName(table);
      if (!created.Tables.contains(table))
        throw std::runtime_error("the package's table script does not create table " + table);
      if (!IsOurDataSetFile(file)) throw std::runtime_error("unsupported data file format");
      data.Close();
      std::ifstream in(file, std::ios::binary);
      data.LoadFromStream(in);
      // A file without rows is accepted and stops here, before its columns are compared with the
      // table's.
      if (data.RecordCount() == 0) continue;
      // The entry is there: RunCreateTableScript adds one for each name it puts in Tables.
      const auto zoned = created.ZonedColumns.find(table);
      ImportStatistics.RecordsInserted += MoveRows(data, table, zoned->second);
    } catch (const std::exception& e) {
      ++ImportStatistics.Errors;
      ShowSyncError("Batch Import", "Failed to import " + baseName + ": " + e.what());
      // The first failure ends the load, and RunImport rolls back the rows of the files before it
      // as well.
      throw;
    }
  }
}

// Versioned sets beyond the newest `keep` go, except the set the program uses and the one just
// imported, whatever their stamps.
void PurgeOldTableVersions(int keep, const std::string& justImported) {
  std::vector<std::string> stamps;
  for (const std::string& name : UserTableNames())
    if (const std::string stamp = TDBTable::StampOf(name);
        !stamp.empty() && std::find(stamps.begin(), stamps.end(), stamp) == stamps.end())
      stamps.push_back(stamp);
  // Stamps are digits of equal length, so descending text order puts the newest first.
  std::sort(stamps.begin(), stamps.end(), std::greater<>());
  // The configured stamp still names the set used until now, because FinishImport stores the new
  // one only after the purge.
  const std::set<std::string> spared = {justImported, TDBTable::StampOf(TDBTable::ST_ITEM),
                                        ReadConfig("Database", "DBTable_Timestamp", "")};
  // With keep = 5 and seven stamps, places 5 and 6 are candidates; with five or fewer the loop
  // does not run.
  for (std::size_t i = std::size_t(keep); i < stamps.size(); ++i)
    if (!spared.contains(stamps[i])) ImportStatistics.TablesPurged += DropTableSet(stamps[i]);
}

const TReportType* ReportTypeOfDefaultGuid(const std::string& guid) {
  for (const TReportType& type : ReportTypes)
    if (DefaultTemplateGuid(type) == guid) return &type;
  return nullptr;
}

void UpsertTemplate(const std::string& guid, const std::string& reportName, const std::string& dataMap,
                    const std::string& bytes) {
  auto query = NewQuery();
  query->SetSQL("SELECT ROWVER FROM " + TDBTable::POS_REPORT + " WHERE GUID = :GUID");
  query->ParamByName("GUID").SetString(guid);
  query->Open();
  const bool found = !query->Eof();
  const std::int64_t rowVersion = found ? query->FieldByName("ROWVER").AsInt64() : 0;
  auto write = NewQuery();
  // An existing row keeps its PRINTER, which the update does not mention, and its ROWVER goes up
  // by one, from 4 to 5 for instance. A new row starts at 0 with the default device.
  if (found) {
    write->SetSQL("UPDATE " + TDBTable::POS_REPORT +
                  " SET REPORTNAME = :REPORTNAME, DATAMAP = :DATAMAP, GROUPLEVEL = 0, TEMPLATE = :TEMPLATE,"
                  " ENGINE = 2, ROWVER = :ROWVER WHERE GUID = :GUID");
    write->ParamByName("ROWVER").SetInt64(rowVersion + 1);
  } else {
    write->SetSQL("INSERT INTO " + TDBTable::POS_REPORT +
                  " (GUID, REPORTNAME, DATAMAP, PRINTER, GROUPLEVEL, TEMPLATE, ENGINE, ROWVER)"
                  " VALUES (:GUID, :REPORTNAME, :DATAMAP, 'Default Device', 0, :TEMPLATE, 2, 0)");
  }
  write->ParamByName("GUID").SetString(guid);
  write->ParamByName("REPORTNAME").SetString(reportName);
  write->ParamByName("DATAMAP").SetString(dataMap);
  write->ParamByName("TEMPLATE").SetBlob(bytes);
  write->ExecSQL();
}

// Rows whose GUID the package does not hold go. The program's own default template of a report
// type stays unless the package brought a readable template of that type, so no type is ever
// left without one.
void DeleteAbsentTemplates(const std::set<std::string>& packageGuids, const std::set<std::string>& importedDataMaps) {
  auto query = NewQuery();
  query->SetSQL("SELECT GUID FROM " + TDBTable::POS_REPORT);
  query->Open();
  // The GUIDs are gathered first so that no row is deleted while the query over the same table is
  // still being read.
  std::vector<std::string> absent;
  for (; !query->Eof(); query->Next()) {
    const std::string guid = query->FieldByName("GUID").AsString();
    if (packageGuids.contains(guid)) continue;
    if (const TReportType* type = ReportTypeOfDefaultGuid(guid); type && !importedDataMaps.contains(type->DataMap))
      continue;
    absent.push_back(guid);
  }
  auto remove = NewQuery();
  remove->SetSQL("DELETE FROM " + TDBTable::POS_REPORT + " WHERE GUID = :GUID");
  for (const std::string& guid : absent) {
    remove->ParamByName("GUID").SetString(guid);
    remove->ExecSQL();
  }
}

void ImportReportTemplates(const fs::path& folder) {
  if (!fs::is_directory(folder)) return;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink() && EndsWithNoCase(entry.path().filename().string(), ".fr3"))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  static const std::regex dataMapPattern("Datamap=([^&\"]*)");
  std::set<std::string> packageGuids;
  std::set<std::string> importedDataMaps;
  for (const fs::path& file : files) {
    const std::string stem = file.stem().string();
    // The first underscore parts GUID and name, so A1_Sales_Day gives A1 and Sales_Day.
    const auto underscore = stem.find('_');
    const std::string guid = underscore == std::string::npos ? std::string() : stem.substr(0, underscore);
    const std::string reportName = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    // Noted before the file is read: a template that fails to load still counts as held by the
    // package, and the row already stored for it is not deleted.
    packageGuids.insert(guid);
    std::string bytes;
    try {
      bytes = ReadFileBytes(file);
      TReport().LoadFromString(bytes, reportName);  // only a template the report layer reads is stored
    } catch (const std::exception& e) {
      ++ImportStatistics.Errors;
      ShowSyncError("Import Report", "Failed to read " + file.string() + ": " + e.what());
      continue;
    }
    std::smatch match;
    std::string dataMap;
    // The value runs up to the next & or double quote; a template without one is stored with an
    // empty data map.
    if (std::regex_search(bytes, match, dataMapPattern)) {
      dataMap = TrimText(match[1].str());
    }
    try {
      UpsertTemplate(guid, reportName, dataMap, bytes);
      ++ImportStatistics.RecordsInserted;
      // Reached only when the row was stored, so a default template is not given up for one that
      // failed.
      importedDataMaps.insert(dataMap);
    } catch (const std::exception& e) {
      ++ImportStatistics.Errors;
      ShowSyncError("Import Report", "Failed to upsert " + guid + ": " + e.what());
    }
  }
  // This comes after the upserts because it needs both sets complete. When the package has no
  // templates, both are empty and just the program's default templates stay.
  DeleteAbsentTemplates(packageGuids, importedDataMaps);
}

void ApplyTemplateDefaults() {
  // Only absent settings are written, so a choice made earlier stays.
  for (const TReportType& type : ReportTypes)
    if (!ConfigValueExists(TemplateSection, type.IniKey)) WriteConfig(TemplateSection, type.IniKey, type.DefaultTemplate);
}

void StoreSyncValues() {
  // A value-initialised time means nothing is waiting. Clearing after the write keeps a later
  // import from storing the same value again, and leaves it pending if the write throws.
  if (PendingSyncTime != TDateTime{}) {
    UpsertRegistryValue("syncTime", FormatHTTPDate(PendingSyncTime), rtText);
    PendingSyncTime = {};
  }
  if (!PendingAccessToken.empty()) {
    UpsertRegistrySecret("accessToken", PendingAccessToken);
    PendingAccessToken.clear();
  }
}

void ShowImportStatus() {
  const std::string details = ImportStatisticsText(ImportStatistics);
  if (StatusHook) StatusHook(details);
  else ShowImportStatusBox(details);
}

void ExportScaleFile() {
  // The rows are committed and the tables switched by now, so a failed export is shown and goes no
  // further.
  try {
    std::string path;
    ExportWeightScaleItems(path);
  } catch (const std::exception& e) {
    ShowSyncError("Auto export weight scale", e.what());
  }
}

// Everything after the tables are filled; failures of the purge and of the templates are shown
// and the import goes on.
void FinishImport(const fs::path& folder, const std::string& suffix) {
  try {
    PurgeOldTableVersions(GenerationsKept, suffix);
  } catch (const std::exception& e) {
    ShowSyncError("Purging old tables", e.what());
  }
  try {
    ImportReportTemplates(folder);
    ApplyTemplateDefaults();
  } catch (const std::exception& e) {
    ShowSyncError("Importing POS reports", e.what());
  }
  StoreSyncValues();
  ShowImportStatus();
  // The new stamp is stored before LoadDBTables runs, and the scale export comes last so that it
  // follows the switch of tables.
  TDBTable::StoreTimestamp(suffix);
  TAppSession::LoadDBTables();
  ExportScaleFile();
}

void RunImport(const std::string& packagePath) {
  if (!fs::is_regular_file(packagePath)) throw std::runtime_error("ZIP file not found: " + packagePath);
  // From here on the folder is removed however the function is left, by return or by exception.
  TPackageFolder folder(packagePath);
  ImportFolder = folder.Path().string();
  ExtractEntries(packagePath, ImportFolder, PackageEntryTarget);

  TDbConnection& connection = GetConnection();
  try {
    connection.StartTransaction();
    const TCreatedTables created = RunCreateTableScript(folder.Path());
    // Firebird needs the new tables committed before other statements can count on them, which is
    // why creating and loading are two transactions. If the load then fails, its rollback takes
    // back the rows, while the created tables stay.
    connection.Commit();
    try {
      connection.StartTransaction();
      LoadTableDataFiles(folder.Path(), created);
      connection.Commit();
      // Runs after the commit, so a purge or template error caught inside does not undo the loaded
      // rows.
      FinishImport(folder.Path(), created.Suffix);
    } catch (const std::exception& e) {
      connection.Rollback();
      throw std::runtime_error(std::string("INSERT phase failed: ") + e.what());
    }
  } catch (const std::exception& e) {
    connection.Rollback();
    throw std::runtime_error(std::string("CREATE phase failed: ") + e.what());
  }
}

}  // namespace

std::string SyncTempFolder() { return (fs::temp_directory_path() / "Kassora").string(); }

void ShowSyncError(const std::string& AContext, const std::string& AMessage) {
  PosMessageDlg("Error in " + AContext + ":\r\n" + AMessage, mtError, mbOK);
}

std::string ImportStatisticsText(const TImportStatistics& s) {
  return "Tables created  : " + std::to_string(s.TablesCreated) + "\r\nRecords inserted: " +
         std::to_string(s.RecordsInserted) + "\r\nFiles processed : " + std::to_string(s.FilesProcessed) +
         "\r\nErrors          : " + std::to_string(s.Errors) + "\r\nTables recreated: " +
         std::to_string(s.TablesRecreated) + "\r\nTables purged   : " + std::to_string(s.TablesPurged);
}

// With an empty hook the status box is shown again.
void SetImportStatusHook(TImportStatusHook hook) { StatusHook = std::move(hook); }

void ImportDataPackage(const std::string& APackagePath) {
  // Cleared first so that the counts belong to this package alone.
  ImportStatistics = {};
  try {
    RunImport(APackagePath);
  } catch (const std::exception& e) {
    // The exception stops here and becomes a message, so the caller does not learn of a failed
    // import by a throw.
    ShowSyncError("Import", e.what());
  } catch (...) {
    ShowSyncError("Import", "Unknown error");
  }
}
