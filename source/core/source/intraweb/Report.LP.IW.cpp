/*
 * Offers the page's report list to a lookup dialog. NewTableInit describes the single column to
 * show, and DS copies FReportList into a fresh in-memory data set, with each report's position as
 * its key.
 */
#include "Report.LP.IW.h"

#include <Framework.Session.h>

#include <stdexcept>

std::shared_ptr<DataTable::Init::TDataTableInit> TIWLP_Report::NewTableInit() const {
  auto init = std::make_shared<DataTable::Init::TDataTableInit>(TableID());
  DataTable::Init::TDataTableColumn column;
  column.Caption = "Report Name";
  // ReportIndex gets no column here, though DS puts it in every row as the key.
  column.Data = "reportname";
  column.ColumnClass = "all";
  init->Columns.push_back(column);
  return init;
}

std::shared_ptr<Framework::IDS> TIWLP_Report::DS() {
  Framework::TAppSession* session = Framework::CurrentSession();
  if (!session) throw Framework::ELogonError("The request has no session with a database.");
  Framework::TTableField nameField;
  for (const Framework::TTableField& field : session->Connection().GetFields("SY_REPORT"))
    if (field.Name == "REPORTNAME") nameField = field;
  // The name is still empty when the loop matched nothing; the comparison is case-sensitive and
  // expects upper case.
  if (nameField.Name.empty()) throw std::runtime_error("SY_REPORT has no field ReportName.");

  std::shared_ptr<Framework::IDS> ds = Framework::TMemDS::New();
  ds->DataSet().AddFieldDef("ReportIndex", TFieldType::Integer);
  ds->DataSet().AddFieldDef("ReportName", nameField.DataType, nameField.Size);
  ds->DataSet().CreateDataSet();
  for (std::size_t i = 0; i < FReportList.size(); ++i) {
    ds->Append();
    // Positions count from 0, so the third report has key 2; a key means nothing once
    // SetReportList has replaced the list.
    ds->FieldByName("ReportIndex").SetAsInteger(int(i));
    ds->FieldByName("ReportName").SetAsString(FReportList[i].ReportName);
    ds->Post();
  }
  return ds;
}
