/*
 * Reads and maintains the rows of the report template table and answers a few lookups on sales and
 * counter sessions. A method builds its statement through Sql and Query, binds the parameters by
 * name, then executes it or opens it and copies the result out before the query object goes. Names
 * and CountAboveZero open the query themselves, so binding has to be finished before they are
 * called. SaveTemplate and CloneTemplate build on other methods and so run more than one
 * statement.
 */
#include "dmReport.h"

#include "ReportTypes.h"

#include <AppConfig.h>
#include <DBTable.h>
#include <HelperFunction.h>
#include <MemDataSet.h>
#include <TimeHelpers.h>

#include <QUuid>

#include <strings.h>

namespace {

// Statement text with each "%s" replaced by the next table name.
std::string Sql(std::string text, std::initializer_list<std::string> tables) {
  for (const std::string& table : tables) {
    // The search starts at the beginning each time, so names fill the placeholders from left to
    // right: in GetReceiptCopies the first goes to s, the second to sp, the third to pm. The list
    // must not be longer than the number of "%s": find would give npos and replace would throw
    // std::out_of_range.
    const size_t at = text.find("%s");
    text.replace(at, 2, table);
  }
  return text;
}

std::unique_ptr<TDbQuery> Query(const std::string& sql) {
  auto query = NewQuery();
  query->SetSQL(sql);
  return query;
}

std::vector<std::string> Names(TDbQuery& query) {
  std::vector<std::string> names;
  query.Open();
  for (; !query.Eof(); query.Next()) names.push_back(query.FieldByName("REPORTNAME").AsString());
  return names;
}

// Needs a statement that selects COUNT(*) AS CNT without GROUP BY: it yields exactly one row even
// when nothing matches, which is why there is no Eof test.
bool CountAboveZero(TDbQuery& query) {
  query.Open();
  return query.FieldByName("CNT").AsInt64() > 0;
}

// A local bound as the instant it names, by the zone's rules for its own date.
TDateTimeOffset Instant(TDateTime local) {
  return TDateTimeOffset::FromUtc(LocalToUTCByTimeZone(local));
}

TDateTime LocalOrZero(const TDbField& field) {
  return field.IsNull() ? TDateTime{} : field.AsDateTimeOffset().Local();
}

}  // namespace

std::optional<std::string> TdmReport::GetTemplate(const std::string& templateName, std::string& dataMap) {
  auto query = Query(Sql("SELECT TEMPLATE, DATAMAP FROM %s WHERE REPORTNAME = :REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(templateName);
  query->Open();
  // Cleared before the Eof test so that a name without a row cannot leave the caller's old value
  // behind.
  dataMap.clear();
  if (query->Eof()) return std::nullopt;
  dataMap = query->FieldByName("DATAMAP").AsString();
  const TDbField& content = query->FieldByName("TEMPLATE");
  if (content.IsNull()) return std::nullopt;
  return content.AsBlob();
}

std::string TdmReport::GetPrinterForTemplate(const std::string& templateName) {
  auto query = Query(Sql("SELECT PRINTER FROM %s WHERE REPORTNAME = :REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(templateName);
  query->Open();
  if (query->Eof()) return "";
  const std::string printer = query->FieldByName("PRINTER").AsString();
  if (strcasecmp(printer.c_str(), "Default Device") == 0) return ReadConfig("HardwareSetting", "DefaultDevice", "");
  return printer;
}

void TdmReport::GetAllTemplates(TMemDataSet& table) {
  std::string list;
  // Each DataMap is quoted as it stands, without escaping, so an entry of ReportTypes must not
  // contain an apostrophe. Entries A and B give 'A', 'B'.
  for (const TReportType& type : ReportTypes) list += std::string(list.empty() ? "" : ", ") + "'" + type.DataMap + "'";
  auto query = Query(Sql("SELECT REPORTNAME, DATAMAP, PRINTER\nFROM %s\nWHERE DATAMAP IN (" + list + ")\nORDER BY DATAMAP, REPORTNAME",
                         {TDBTable::POS_REPORT}));
  // An active table keeps its field definitions and only loses its rows, so it must already have
  // these three columns in this order for AppendRecord below.
  if (!table.Active()) {
    table.ClearFieldDefs();
    table.AddFieldDef("REPORTNAME", TFieldType::String, 100);
    table.AddFieldDef("DATAMAP", TFieldType::String, 100);
    table.AddFieldDef("PRINTER", TFieldType::String, 50);
    table.CreateDataSet();
  }
  table.EmptyDataSet();
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const TDbField& printer = query->FieldByName("PRINTER");
    table.AppendRecord({query->FieldByName("REPORTNAME").AsString(), query->FieldByName("DATAMAP").AsString(),
                        printer.IsNull() ? TFieldValue() : TFieldValue(printer.AsString())});
  }
  table.First();
}

std::vector<std::string> TdmReport::GetTemplateListByDataMap(const std::string& dataMap) {
  auto query = Query(Sql("SELECT REPORTNAME\nFROM %s\nWHERE DATAMAP = :DATAMAP\nORDER BY REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("DATAMAP").SetString(dataMap);
  return Names(*query);
}

std::vector<std::string> TdmReport::GetCustomTemplates() {
  auto query = Query(Sql("SELECT REPORTNAME\nFROM %s\nWHERE TEMPLATE IS NOT NULL\nORDER BY REPORTNAME", {TDBTable::POS_REPORT}));
  return Names(*query);
}

bool TdmReport::TemplateExists(const std::string& templateName) {
  auto query = Query(Sql("SELECT COUNT(*) AS CNT\nFROM %s\nWHERE REPORTNAME = :REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(templateName);
  return CountAboveZero(*query);
}

// False for a missing name too, since the count is then 0; false alone does not mean that the
// template has content of its own.
bool TdmReport::IsDefaultTemplate(const std::string& templateName) {
  auto query = Query(Sql("SELECT COUNT(*) AS CNT\nFROM %s\nWHERE REPORTNAME = :REPORTNAME\nAND TEMPLATE IS NULL", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(templateName);
  return CountAboveZero(*query);
}

// ROWVER goes up by one with the change; a null counts as 0 and becomes 1. A name without a row
// updates nothing.
void TdmReport::SaveTemplatePrinter(const std::string& templateName, const std::string& printer) {
  auto query = Query(Sql("UPDATE %s\nSET PRINTER = :PRINTER,\nROWVER  = COALESCE(ROWVER, 0) + 1\nWHERE REPORTNAME = :REPORTNAME",
                         {TDBTable::POS_REPORT}));
  query->ParamByName("PRINTER").SetString(printer);
  query->ParamByName("REPORTNAME").SetString(templateName);
  query->ExecSQL();
}

void TdmReport::SaveTemplate(const std::string& templateName, const std::string& dataMap, const std::string& printer,
                             const std::string& content) {
  std::unique_ptr<TDbQuery> query;
  // An existing name takes the update, which has no PRINTER parameter: the argument counts only
  // for a new row, and SaveTemplatePrinter changes it later.
  if (TemplateExists(templateName)) {
    query = Query(Sql("UPDATE %s\nSET TEMPLATE = :TEMPLATE,\nDATAMAP  = :DATAMAP,\nROWVER   = COALESCE(ROWVER, 0) + 1\n"
                      "WHERE REPORTNAME = :REPORTNAME",
                      {TDBTable::POS_REPORT}));
  } else {
    query = Query(Sql("INSERT INTO %s\n(GUID, REPORTNAME, DATAMAP, GROUPLEVEL, TEMPLATE, ENGINE, ROWVER, PRINTER)\n"
                      "VALUES (:GUID, :REPORTNAME, :DATAMAP, :GROUPLEVEL, :TEMPLATE, :ENGINE, :ROWVER, :PRINTER)",
                      {TDBTable::POS_REPORT}));
    // The five parameters bound in this branch exist only in the insert; the three that both
    // statements share are bound after it.
    query->ParamByName("GUID").SetString(QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString());
    query->ParamByName("GROUPLEVEL").SetInt64(0);
    query->ParamByName("ENGINE").SetInt64(2);
    query->ParamByName("ROWVER").SetInt64(0);
    query->ParamByName("PRINTER").SetString(printer);
  }
  query->ParamByName("TEMPLATE").SetBlob(content);
  query->ParamByName("DATAMAP").SetString(dataMap);
  query->ParamByName("REPORTNAME").SetString(templateName);
  query->ExecSQL();
}

// If newName already has a row, SaveTemplate overwrites its content and DATAMAP but keeps that
// row's own printer; only a new row takes the printer of the source.
void TdmReport::CloneTemplate(const std::string& sourceName, const std::string& newName) {
  auto query = Query(Sql("SELECT DATAMAP, TEMPLATE, PRINTER\nFROM %s\nWHERE REPORTNAME = :REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(sourceName);
  query->Open();
  if (query->Eof()) return;
  const TDbField& content = query->FieldByName("TEMPLATE");
  // The source query has to live until SaveTemplate returns its result, because content refers to
  // a field of it.
  SaveTemplate(newName, query->FieldByName("DATAMAP").AsString(), query->FieldByName("PRINTER").AsString(),
               content.IsNull() ? std::string() : content.AsBlob());
}

void TdmReport::RenameTemplate(const std::string& oldName, const std::string& newName) {
  auto query = Query(Sql("UPDATE %s\nSET REPORTNAME = :NEWNAME,\nROWVER     = COALESCE(ROWVER, 0) + 1\nWHERE REPORTNAME = :OLDNAME",
                         {TDBTable::POS_REPORT}));
  query->ParamByName("NEWNAME").SetString(newName);
  query->ParamByName("OLDNAME").SetString(oldName);
  query->ExecSQL();
}

void TdmReport::DeleteTemplate(const std::string& templateName) {
  auto query = Query(Sql("DELETE FROM %s WHERE REPORTNAME = :REPORTNAME", {TDBTable::POS_REPORT}));
  query->ParamByName("REPORTNAME").SetString(templateName);
  query->ExecSQL();
}

// MAX without GROUP BY gives one row in any case, so no Eof test is needed; COALESCE turns the
// null for an unknown number into 1. Payments whose methods print 1 and 3 copies give 3.
int TdmReport::GetReceiptCopies(const std::string& docNo) {
  auto query = Query(Sql("SELECT COALESCE(MAX(pm.PRINTPCS), 1) AS PRINTCOPIES\nFROM %s s\nJOIN %s sp ON sp.SALESID = s.AUTOKEY\n"
                         "JOIN %s pm ON pm.CODE = sp.PMCODE\nWHERE s.DOCNO = :DOCNO",
                         {TDBTable::SALES, TDBTable::SALES_PAYMENT, TDBTable::POS_PMMETHOD}));
  query->ParamByName("DOCNO").SetString(docNo);
  query->Open();
  return query->FieldByName("PRINTCOPIES").AsInteger();
}

// The inner joins drop payments whose code has no method row; one remaining payment with
// KICKDRAWER set is enough, and a null there does not count.
bool TdmReport::HasKickDrawerPayment(const std::string& docNo) {
  auto query = Query(Sql("SELECT COUNT(*) AS CNT\nFROM %s s\nJOIN %s sp ON sp.SALESID = s.AUTOKEY\nJOIN %s pm ON pm.CODE = sp.PMCODE\n"
                         "WHERE s.DOCNO = :DOCNO AND pm.KICKDRAWER = TRUE",
                         {TDBTable::SALES, TDBTable::SALES_PAYMENT, TDBTable::POS_PMMETHOD}));
  query->ParamByName("DOCNO").SetString(docNo);
  return CountAboveZero(*query);
}

void TdmReport::GetCounterDetail(std::int64_t counterId, std::string& counterNo, TDateTime& openAt, TDateTime& closeAt) {
  auto query = Query(Sql("SELECT COUNTERNO, OPENAT, CLOSEAT FROM %s WHERE AUTOKEY = :AUTOKEY", {TDBTable::CTR_LOG}));
  query->ParamByName("AUTOKEY").SetInt64(counterId);
  query->Open();
  counterNo.clear();
  openAt = closeAt = TDateTime{};
  if (query->Eof()) return;
  counterNo = query->FieldByName("COUNTERNO").AsString();
  openAt = LocalOrZero(query->FieldByName("OPENAT"));
  closeAt = LocalOrZero(query->FieldByName("CLOSEAT"));
}

// The opening is tested against `from` and the closing against `to`. For 09:00 to 17:00, a session
// from 16:00 to 18:00 is left out here, while HasBatchReportData counts it.
std::vector<std::int64_t> TdmReport::GetCtrLogIdsByDate(TDateTime from, TDateTime to) {
  auto query = Query(Sql("SELECT cl.AUTOKEY\nFROM %s cl\nWHERE cl.OPENAT >= :OPENAT AND cl.CLOSEAT <= :CLOSEAT AND cl.CLOSEAT IS NOT NULL\n"
                         "ORDER BY cl.OPENAT",
                         {TDBTable::CTR_LOG}));
  query->ParamByName("OPENAT").SetDateTimeOffset(Instant(from));
  query->ParamByName("CLOSEAT").SetDateTimeOffset(Instant(to));
  query->Open();
  std::vector<std::int64_t> ids;
  for (; !query->Eof(); query->Next()) ids.push_back(query->FieldByName("AUTOKEY").AsInt64());
  return ids;
}

bool TdmReport::HasBatchReportData(TDateTime from, TDateTime to) {
  // :CLOSEAT is the upper end of the range and is compared with OPENAT; the session's own closing
  // only has to exist.
  auto query = Query(Sql("SELECT COUNT(*) AS CNT\nFROM %s\nWHERE OPENAT >= :OPENAT AND OPENAT <= :CLOSEAT\nAND CLOSEAT IS NOT NULL",
                         {TDBTable::CTR_LOG}));
  query->ParamByName("OPENAT").SetDateTimeOffset(Instant(from));
  query->ParamByName("CLOSEAT").SetDateTimeOffset(Instant(to));
  return CountAboveZero(*query);
}

// A session still open counts as no data, the same as an unknown id.
bool TdmReport::HasCounterReportData(std::int64_t counterId) {
  auto query = Query(Sql("SELECT COUNT(*) AS CNT\nFROM %s\nWHERE AUTOKEY = :AUTOKEY\nAND CLOSEAT IS NOT NULL", {TDBTable::CTR_LOG}));
  query->ParamByName("AUTOKEY").SetInt64(counterId);
  return CountAboveZero(*query);
}
