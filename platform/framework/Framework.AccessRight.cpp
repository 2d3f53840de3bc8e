/*
 * Decides whether a user may perform one kind of action on a command. The first HasRight reads the
 * answer from the database, and the second applies it to the current session's user and turns a
 * refusal into an exception. Neither keeps a result, so every check that reaches the database sees
 * the permissions stored at that moment.
 */
#include "Framework.AccessRight.h"

#include "Framework.Session.h"

namespace Framework {
namespace {

// The column name comes from this fixed list and never from a caller's text. Combined bits match
// no case: rbNew | rbEdit is 6 and throws.
const char* PermissionColumn(int bit) {
  switch (bit) {
    case rbExecute: return "AR_Execute";
    case rbNew: return "AR_New";
    case rbEdit: return "AR_Edit";
    case rbDelete: return "AR_Delete";
    case rbProcess: return "AR_Process";
    case rbPrint: return "AR_Print";
    case rbPreview: return "AR_Preview";
    case rbExport: return "AR_Export";
    default: throw std::invalid_argument("Not a right bit: " + std::to_string(bit));
  }
}

}  // namespace

bool TAccessRight::HasRight(TDBConnection& connection, const std::string& userCode, const std::string& commandId,
                            int bit) {
  TSQLSelectClause select;
  select.AddColumn(Column(std::string("R.") + PermissionColumn(bit)));
  select.AddColumn("C.Inverse");
  // Being an inner join, it yields no row for a command absent from SY_ACCESSRIGHT, even if the
  // user has an entry for it.
  select.AddFrom(std::make_shared<TSQLInnerJoinClause>(
      std::make_shared<TSQLTableClause>("SY_USER_ACCESSRIGHT", "R"), std::make_shared<TSQLTableClause>("SY_ACCESSRIGHT", "C"),
      std::make_shared<TSQLComparisonPredicate>(Column("C.ObjectID"), TSQLComparison::Equal, Column("R.ObjectID"))));
  select.SetWhere(std::make_shared<TSQLAndBooleanExpr>(std::vector<TSqlPart>{
      std::make_shared<TSQLComparisonPredicate>(Column("R.Code"), TSQLComparison::Equal, Value(TValueString(userCode))),
      std::make_shared<TSQLComparisonPredicate>(Column("R.ObjectID"), TSQLComparison::Equal,
                                                Value(TValueString(commandId)))}));
  const auto query = connection.OpenQuery(select);
  // Tested before the inversion, so a missing or NULL permission does not become a right on an
  // inverted command.
  if (query->Eof() || query->Fields(0).IsNull()) return false;
  // Unequal means granted: a stored true on an inverted command gives false, a stored false gives
  // true.
  return query->Fields(0).AsBoolean() != query->Fields(1).AsBoolean();
}

void TAccessRight::HasRight(const std::string& commandId, int bit, bool negate, const std::string& refusal) {
  TAppSession* session = CurrentSession();
  const TLogon* logon = session ? session->Logon() : nullptr;
  // The order matters: logon is null whenever session is, so the evaluation stops before either
  // pointer is used.
  bool granted = logon && logon->LoggedOn() && HasRight(session->Connection(), logon->UserCode(), commandId, bit);
  if (negate) granted = !granted;
  if (!granted) throw EAccessDenied(refusal);
}

}  // namespace Framework
