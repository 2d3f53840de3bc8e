/*
 * Gives each fixture its own copy of a ready-made database and writes test rows into it.
 * TemplateDatabase builds the schema on first use, the constructor copies that file, and each row
 * helper opens its own connection through Connect for one parameterised statement.
 */
#include "BackOfficeFixture.h"

#include <Framework.Schema.h>
#include <Hash.Password.h>
#include <SecretProtector.h>

#include <filesystem>

namespace {

// Creating the schema takes the engine seconds; each fixture copies one closed database the
// process made on first use instead.
const std::string& TemplateDatabase() {
  // The folder is declared before the path because the initialiser below creates the file in it.
  // Both statics last until the process ends, so later fixtures can still copy the template.
  static TTempFolder folder("backoffice-template");
  static const std::string path = [] {
    Framework::TDatabaseURI uri;
    uri.Path = folder.File("template.fdb");
    Framework::CreateBackOfficeDatabase(uri);
    return uri.Path;
  }();
  return path;
}

}  // namespace

TBackOfficeFixture::TBackOfficeFixture() : FTemp("backoffice") {
  FURI.Path = FTemp.File("backoffice.fdb");
  // Copying a database file needs it to be closed, so nothing may keep a connection to the
  // template open. copy_file throws if the target already exists.
  std::filesystem::copy_file(TemplateDatabase(), FURI.Path);
  // Replaces the mode copied from the template, so that the owner can write to the file.
  std::filesystem::permissions(FURI.Path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The caller owns the connection and should drop it before the fixture, whose folder holds the
// file.
std::unique_ptr<Framework::TDBConnection> TBackOfficeFixture::Connect() const {
  auto connection = Framework::TDBConnectionFactoryCatalog::New(FURI);
  connection->Open();
  return connection;
}

void TBackOfficeFixture::AddUser(const std::string& code, const std::string& name, bool active,
                                 const std::string& password) {
  const auto connection = Connect();
  TDbQuery query(connection->Db());
  query.SetSQL("INSERT INTO SY_USER (Code, Name, IsActive, Passwd) VALUES (:CODE, :NAME, :ACTIVE, :PASSWD)");
  query.ParamByName("CODE").SetString(code);
  query.ParamByName("NAME").SetString(name);
  query.ParamByName("ACTIVE").SetBool(active);
  // No password is stored as NULL, not as the hash of an empty text.
  if (password.empty()) query.ParamByName("PASSWD").Clear();
  else query.ParamByName("PASSWD").SetString(ProtectSecret(THash_Password::Make(password).ToText()));
  query.ExecSQL();
}

void TBackOfficeFixture::SetPasswd(const std::string& code, const std::string& stored) {
  const auto connection = Connect();
  TDbQuery query(connection->Db());
  query.SetSQL("UPDATE SY_USER SET Passwd = :PASSWD WHERE Code = :CODE");
  query.ParamByName("PASSWD").SetString(stored);
  query.ParamByName("CODE").SetString(code);
  query.ExecSQL();
}

void TBackOfficeFixture::AddCommand(const std::string& objectId, const std::string& description, bool inverse) {
  const auto connection = Connect();
  TDbQuery query(connection->Db());
  query.SetSQL("INSERT INTO SY_ACCESSRIGHT (ObjectID, Description, Inverse) VALUES (:ID, :DESCRIPTION, :INVERSE)");
  query.ParamByName("ID").SetString(objectId);
  query.ParamByName("DESCRIPTION").SetString(description);
  query.ParamByName("INVERSE").SetBool(inverse);
  query.ExecSQL();
}

void TBackOfficeFixture::SetRights(const std::string& code, const std::string& objectId,
                                   const std::array<std::optional<bool>, 8>& rights) {
  // The order must match the bit order of `rights`, since both are walked with the same index.
  static const char* const Columns[] = {"AR_EXECUTE", "AR_NEW",   "AR_EDIT",    "AR_DELETE",
                                        "AR_PROCESS", "AR_PRINT", "AR_PREVIEW", "AR_EXPORT"};
  const auto connection = Connect();
  TDbQuery query(connection->Db());
  std::string columns, values;
  for (const char* column : Columns) {
    // Each name serves as column and parameter, as in ", AR_NEW" and ", :AR_NEW"; the leading
    // comma continues the fixed lists below.
    columns += std::string(", ") + column;
    values += std::string(", :") + column;
  }
  // A second call for the same user and command overwrites all eight columns, so nullopt clears a
  // permission set earlier.
  query.SetSQL("UPDATE OR INSERT INTO SY_USER_ACCESSRIGHT (Code, ObjectID" + columns + ") VALUES (:CODE, :ID" + values +
               ") MATCHING (Code, ObjectID)");
  query.ParamByName("CODE").SetString(code);
  query.ParamByName("ID").SetString(objectId);
  for (std::size_t i = 0; i < rights.size(); ++i) {
    if (rights[i]) query.ParamByName(Columns[i]).SetBool(*rights[i]);
    else query.ParamByName(Columns[i]).Clear();
  }
  query.ExecSQL();
}
