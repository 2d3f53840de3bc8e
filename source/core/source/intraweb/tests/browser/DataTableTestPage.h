#pragma once

#include <DataTable.DB.h>
#include <Framework.DS.h>
#include <Lib.IW.h>
#include <WebForm.h>
#include <WebLayout.h>

#include <map>
#include <memory>
#include <string>

namespace Framework {
class TDBConnection;
}

// The page the data-table browser test drives: a server-side table over the Firebird table
// DTITEMS with every renderer and an action column, a second table over the same rows with the
// remaining table options, and, when the installation provides the DataTables Editor, a table
// edited inline over an in-memory data set. Each callback the tables call records what it was
// sent; the callback "State" answers the records as JSON.
class TDataTableTestPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TDataTableTestPage(TWebComponent* owner);
  ~TDataTableTestPage() override;
  TLibAttributes LibAttributes() const override;

  // The database the tables read; set by the host before the first session.
  static const Framework::TDBConnection* Database;

private:
  void Record(const std::string& callback, const TIWParams& params);
  std::string ItemsTable();
  std::string MoreTable();
  std::string EditorTable();

  TIWLayoutMgrHTML FLayout;
  std::unique_ptr<DataTable::DB::TDBDataTable> FItems;
  std::unique_ptr<DataTable::DB::TDBDataTable> FMore;
  std::unique_ptr<Framework::IDS> FEdited;
  std::map<std::string, std::vector<TIWParams::TPair>> FReceived;
  std::map<std::string, int> FCalls;
};
