// The web host of the data-table browser test: makes a Firebird database in a private temporary
// folder, fills DTITEMS (40 plain rows and 4 rows of hostile text), serves the data-table test page
// on 127.0.0.1, prints "PORT <n>" and runs until its standard input closes, then removes the
// database. An optional argument names the folder of a licensed DataTables Editor.
#include "DataTableTestPage.h"

#include <BackOfficeFixture.h>
#include <Form.Factory.IW.h>
#include <Framework.Connection.h>
#include <TestSupport.h>
#include <WebTestHost.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const char* const Photo =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxOUlNSMj5aYVpQ"
    "YEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT0//wAARCAAIAAgD"
    "ASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAH/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAAAgX/xAAUEQEA"
    "AAAAAAAAAAAAAAAAAAAA/9oADAMBAAIRAxEAPwCgAgP/2Q==";

struct THostileRow {
  const char* Code;
  const char* Name;
};

// Text that runs script, or leaves its string or attribute, wherever it is not escaped.
const THostileRow HostileRows[] = {
    {"H1", "x'-alert(1)-'"},
    {"H2", "</script><script>window.pwned=1</script>"},
    {"H\"3", "<img src=x onerror=window.pwned=1>"},
    {"H'4", "${window.pwned=1}\"'`&amp;"},
};

TDbValue Text(const std::string& text) { return TDbValue(text); }

void FillItems(Framework::TDBConnection& conn) {
  conn.Execute(Framework::TSqlText{
      "CREATE TABLE DTITEMS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10), NAME VARCHAR(60), QTY INTEGER, "
      "ACTIVE BOOLEAN, LINE1 VARCHAR(60), LINE2 VARCHAR(60), CITY VARCHAR(20), PHOTO VARCHAR(600), FLAG BOOLEAN)",
      {}});
  const char* const cities[] = {"Leeds", "York", "Bath"};
  const auto insert = [&](std::int64_t id, const std::string& code, const std::string& name, TDbValue line1, TDbValue line2,
                          TDbValue photo) {
    conn.Execute(Framework::TSqlText{
        "INSERT INTO DTITEMS VALUES (:ID, :CODE, :NAME, :QTY, :ACTIVE, :LINE1, :LINE2, :CITY, :PHOTO, :FLAG)",
        {{"ID", TDbValue(id)}, {"CODE", Text(code)}, {"NAME", Text(name)}, {"QTY", TDbValue(id)},
         {"ACTIVE", TDbValue(id % 3 != 0 || id > 40)}, {"LINE1", std::move(line1)}, {"LINE2", std::move(line2)},
         {"CITY", Text(cities[id % 3])}, {"PHOTO", std::move(photo)}, {"FLAG", TDbValue(id % 2 == 0)}}});
  };
  for (std::int64_t id = 1; id <= 40; ++id) {
    char code[8];
    std::snprintf(code, sizeof code, "C%03d", int(id));
    insert(id, code, "Item " + std::to_string(id), Text(std::to_string(id) + " Harbour Road"),
           id % 2 ? Text("Unit " + std::to_string(id)) : TDbValue(), id % 4 == 0 ? Text(Photo) : TDbValue());
  }
  std::int64_t id = 40;
  for (const THostileRow& row : HostileRows)
    insert(++id, row.Code, row.Name, Text("<img src=x onerror=window.pwned=1>"),
           Text("</script><script>window.pwned=1</script>"), Text("x\" onerror=\"window.pwned=1"));
}

}  // namespace

int main(int argc, char** argv) {
  TTempFolder home("datatable-host");
  TScopedEnvironment local("LOCALAPPDATA", (home.Path() / "local").string());
  TScopedEnvironment shared("ALLUSERSPROFILE", (home.Path() / "shared").string());
  TBackOfficeFixture database;
  const auto conn = database.Connect();
  FillItems(*conn);
  TDataTableTestPage::Database = conn.get();

  TWebTestHost::TSettings settings;
  settings.MainFormId = "DataTableTest.IW";
  if (argc > 1) settings.DataTablesEditorFolder = argv[1];
  TIWFormFactory::Register({"DataTableTest.IW"}, {IWAppFormClassOf<TDataTableTestPage>()});
  {
    TWebTestHost host(settings);
    std::cout << "PORT " << host.Start() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  TIWFormFactory::UnRegister({"DataTableTest.IW"});
  return 0;
}
