// The web host the lookup browser test drives: a page with a single lookup (with the QR scanner)
// over customers and a multiple lookup over tags, on 127.0.0.1. Prints "PORT <n>" and runs until
// its standard input closes.
#include <Form.Factory.IW.h>
#include <IWLookup.h>
#include <Lib.IW.h>
#include <WebLayout.h>
#include <WebTestHost.h>

#include <Framework.DS.h>

#include <iostream>
#include <string>

namespace {

// Rows (id, code, name) from a small in-memory table; the key field is chosen per definition.
class TRowsLookup : public TIWLookupProp_DS {
public:
  // Three values set the two lookups apart: the field used as key, the dialog title and the
  // scanner switch. Columns and rows are the same for both.
  TRowsLookup(std::string key, std::string title, bool scanner) : FKey(std::move(key)), FTitle(std::move(title)), FScanner(scanner) {}
  std::string KeyField() const override { return FKey; }
  std::string Title() const override { return FTitle; }
  bool QRScanner() const override { return FScanner; }
  // Builds a new table description on each call, so a caller may change the result without
  // touching a later one. The data names are lower case, like the keys given to FCustomers and
  // FTags.
  std::shared_ptr<DataTable::Init::TDataTableInit> NewTableInit() const override {
    auto init = std::make_shared<DataTable::Init::TDataTableInit>(TableID());
    for (const auto& [caption, data] : {std::pair{"Code", "code"}, std::pair{"Name", "name"}, std::pair{"City", "city"}}) {
      DataTable::Init::TDataTableColumn column;
      column.Caption = caption;
      column.Data = data;
      init->Columns.push_back(column);
    }
    return init;
  }
  // Fills a fresh data set on each call, so the position or edits of one user never show up in the
  // data set of another.
  std::shared_ptr<Framework::IDS> DS() override {
    std::shared_ptr<Framework::IDS> ds = Framework::TMemDS::New();
    ds->DataSet().AddFieldDef("Id", TFieldType::Integer);
    ds->DataSet().AddFieldDef("Code", TFieldType::String, 10);
    ds->DataSet().AddFieldDef("Name", TFieldType::String, 40);
    ds->DataSet().AddFieldDef("City", TFieldType::String, 40);
    // The order matters here: the field definitions come first, then the data set is created from
    // them, then records are appended.
    ds->DataSet().CreateDataSet();
    const struct { int Id; const char* Code; const char* Name; const char* City; } rows[] = {
        {5, "C05", "Corner Kiosk", "Leeds"},   {6, "C06", "Green Grocer", "York"},     {7, "C07", "Harbour Café", "Hull"},
        {8, "C08", "North Bakery", "Whitby"},  {9, "C09", "Old Mill Deli", "Malton"}, {10, "C10", "Riverside Bar", "Selby"},
    };
    // Values are passed in the order of the field definitions above. A new column needs a
    // definition, a member in the struct and a value here.
    for (const auto& r : rows)
      ds->DataSet().AppendRecord({std::int64_t(r.Id), std::string(r.Code), std::string(r.Name), std::string(r.City)});
    return ds;
  }

private:
  std::string FKey;
  std::string FTitle;
  bool FScanner;
};

class TLookupTestPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TLookupTestPage(TWebComponent* owner) : TIWAppForm(owner) {
    Title = "Kassora lookups";
    ContentFiles.push_back("1.0.0/css/bootstrap.min.css");
    TIWAppLib lib(*this);
    // The lookup definitions are plain members, so the page calls AfterConstruction itself, before
    // any control below is handed one of them.
    FCustomers.AfterConstruction();
    FTags.AfterConstruction();

    auto& out = Make<TIWLabel>(*this, "LBLOUT");
    out.Caption = "Nothing chosen";
    out.Css = "badge text-bg-secondary fs-6";

    auto& customer = Make<TIWEdit>(*this, "EDTCUSTOMER");
    customer.Placeholder = "Choose a customer";
    auto& customerLookup = Make<TIWLookup>(*this, customer, FCustomers);
    // The handler keeps references to the label and the lookup, so both must live as long as the
    // handler can be called.
    customerLookup.OnChange = [&out, &customerLookup](TWebComponent&) { out.Caption = "Customer " + customerLookup.Value(); };

    auto& tags = Make<TIWEdit>(*this, "EDTTAGS");
    tags.Placeholder = "Choose customers";
    auto& tagsLookup = Make<TIWMultiLookup>(*this, tags, FTags);
    // The values are keys, and FTags is keyed by id, so this preselects Harbour Café (7) and Old
    // Mill Deli (9). The label still says "Nothing chosen" until a change arrives.
    tagsLookup.SetValues({"7", "9"});
    tagsLookup.OnChange = [&out, &tagsLookup](TWebComponent&) {
      std::string keys;
      // The comma goes in front of each key but the first, so 7 and 9 give "Chosen 7,9" and an
      // empty choice gives "Chosen " alone.
      for (const std::string& key : tagsLookup.GetValues()) keys += (keys.empty() ? "" : ",") + key;
      out.Caption = "Chosen " + keys;
    };

    // The {%NAME%} marks repeat the names given to Make above. Renaming a control means changing
    // its mark here and, for the edits, the label's "for" as well.
    FLayout.HTML = {
        "<div class=\"container py-4\" style=\"max-width: 720px\">",
        "<h1 class=\"h3 mb-3\">Kassora lookups</h1>",
        "<p>Status: {%LBLOUT%}</p>",
        "<div class=\"card\"><div class=\"card-body\">",
        "<label class=\"form-label\" for=\"EDTCUSTOMER\">Customer</label>{%EDTCUSTOMER%}",
        "<label class=\"form-label mt-3\" for=\"EDTTAGS\">Mailing list</label>{%EDTTAGS%}",
        "</div></div></div>",
    };
    LayoutMgr = &FLayout;
  }

  // jQuery stands ahead of DataTables, which needs it loaded first.
  TLibAttributes LibAttributes() const override {
    return {&Lib<Lib_jQuery>(), &Lib<Lib_Bootstrap>(), &Lib<Lib_DataTables>(), &Lib<Lib_SweetAlert2>(),
            &Lib<Lib_FontAwesome>(), &Lib<Lib_Html5QRCode>(), &Lib<Lib_App>()};
  }

private:
  TRowsLookup FCustomers{"code", "Select Customer", true};
  TRowsLookup FTags{"id", "Select Customers", false};
  TIWLayoutMgrHTML FLayout;
};

}  // namespace

int main(int argc, char** argv) {
  TWebTestHost::TSettings settings;
  settings.MainFormId = "LookupTest.IW";
  // The web root argument is optional; without it the default from TSettings stays.
  if (argc > 1) settings.WebRoot = argv[1];
  // The name registered here has to equal MainFormId, since that is how the host finds the page to
  // open.
  TIWFormFactory::Register({"LookupTest.IW"}, {IWAppFormClassOf<TLookupTestPage>()});
  TWebTestHost host(settings);
  // std::endl flushes, so a driver reading through a pipe gets the port at once rather than when
  // the buffer fills.
  std::cout << "PORT " << host.Start() << std::endl;
  std::string line;
  // Input lines are read and dropped. Only the end of input leaves the loop, after which the host
  // is destroyed on return.
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
