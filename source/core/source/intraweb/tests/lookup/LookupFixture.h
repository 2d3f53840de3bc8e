#pragma once

#include <IWModalLookup.h>

#include <Framework.DS.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A definition over an in-memory data set: rows (Id integer, Code text, Name text); the key is
// "code" unless a test asks for "id". Title and key field may carry hostile text.
class TTestLookup : public TIWLookupProp_DS {
public:
  struct TRow {
    int Id;
    std::string Code;
    std::string Name;
  };

  std::vector<TRow> Rows{{7, "C01", "Harbour Café"}, {8, "C02", "North Bakery"}, {9, "C03", "Old Mill"}};
  std::string Key = "code";
  std::string TitleText = "Customers";
  bool Scanner = false;
  int DSCalls = 0;

  std::string KeyField() const override { return Key; }
  std::string Title() const override { return TitleText; }
  bool QRScanner() const override { return Scanner; }
  std::shared_ptr<DataTable::Init::TDataTableInit> NewTableInit() const override {
    auto init = std::make_shared<DataTable::Init::TDataTableInit>(TableID());
    DataTable::Init::TDataTableColumn code;
    code.Caption = "Code";
    code.Data = Key;
    init->Columns.push_back(code);
    DataTable::Init::TDataTableColumn name;
    name.Caption = "Name";
    name.Data = "name";
    init->Columns.push_back(name);
    return init;
  }
  std::shared_ptr<Framework::IDS> DS() override {
    ++DSCalls;
    std::shared_ptr<Framework::IDS> ds = Framework::TMemDS::New();
    ds->DataSet().AddFieldDef("Id", TFieldType::Integer);
    ds->DataSet().AddFieldDef("Code", TFieldType::String, 10);
    ds->DataSet().AddFieldDef("Name", TFieldType::String, 40);
    ds->DataSet().CreateDataSet();
    for (const TRow& row : Rows) ds->DataSet().AppendRecord({std::int64_t(row.Id), row.Code, row.Name});
    return ds;
  }
};

// The scripts between <script> and </script> in generated markup, in order.
inline std::vector<std::string> ScriptsOf(const std::string& html) {
  std::vector<std::string> scripts;
  for (std::size_t at = html.find("<script>"); at != std::string::npos; at = html.find("<script>", at)) {
    at += 8;
    const std::size_t end = html.find("</script>", at);
    scripts.push_back(html.substr(at, end - at));
    at = end;
  }
  return scripts;
}
