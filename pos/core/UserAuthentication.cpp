#include "UserAuthentication.h"

#include "AppSession.h"
#include "DBTable.h"
#include "GeneralHelpers.h"
#include "Hash.Password.h"
#include "HelperFunction.h"
#include "LoginThrottle.h"
#include "POSModels.h"

bool GetActiveUser(const std::string& staffCode, TUser& user) {
  user = TUser{};
  const auto query = NewQuery();
  query->SetSQL("SELECT FIRST 1 AUTOKEY, NAME, CODE, EMAIL, PASSWD, ISACTIVE FROM " + TDBTable::SY_USER +
                " WHERE CODE = :CODE AND ISACTIVE = TRUE ORDER BY AUTOKEY");
  query->ParamByName("CODE").SetString(TrimText(staffCode));
  query->Open();
  if (query->Eof())
    return false;
  user.ID = static_cast<std::int32_t>(query->FieldByName("AUTOKEY").AsInt64());
  user.Name = query->FieldByName("NAME").AsString();
  user.Code = query->FieldByName("CODE").AsString();
  user.Email = query->FieldByName("EMAIL").AsString();
  user.Passwd = query->FieldByName("PASSWD").AsString();
  user.IsActive = query->FieldByName("ISACTIVE").AsBoolean();
  return true;
}

bool AuthenticateUser(const std::string& staffCode, const std::string& pin, TUser& user) {
  user = TUser{};
  TAppSession::LoadDBTables();
  const std::string staffId = TrimText(staffCode);
  TLoginThrottle& throttle = TLoginThrottle::Instance();
  throttle.WaitBeforeAttempt(staffId);
  // Blanks around a PIN are ignored here as they are when a password is changed.
  const bool valid = GetActiveUser(staffCode, user) && THash_Password::IsValid(user.Passwd, TrimText(pin));
  if (valid)
    throttle.RecordSuccess(staffId);
  else
    throttle.RecordFailure(staffId);
  return valid;
}

bool UserHoldsRights(const std::string& userCode, const std::vector<std::string>& rightIds) {
  if (rightIds.empty())
    return true;
  std::string list;
  for (std::size_t i = 0; i < rightIds.size(); ++i)
    list += (i ? ", :ID" : ":ID") + std::to_string(i);
  const auto query = NewQuery();
  query->SetSQL("SELECT COUNT(*) AS N FROM " + TDBTable::SY_USER_RIGHT +
                " WHERE CODE = :CODE AND TRIM(OBJECTID) IN (" + list + ")");
  query->ParamByName("CODE").SetString(userCode);
  for (std::size_t i = 0; i < rightIds.size(); ++i)
    query->ParamByName("ID" + std::to_string(i)).SetString(rightIds[i]);
  query->Open();
  return query->FieldByName("N").AsInt64() == 0;
}
