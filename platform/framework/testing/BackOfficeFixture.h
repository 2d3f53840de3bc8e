#pragma once

#include <Framework.Connection.h>
#include <TestSupport.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

// A new back-office database in a temporary folder of its own (embedded access), removed at the
// end, with helpers that put the rows a test needs into it.
class TBackOfficeFixture {
public:
  TBackOfficeFixture();

  const Framework::TDatabaseURI& URI() const { return FURI; }
  const std::string& Path() const { return FURI.Path; }
  // A new, open connection to the database.
  std::unique_ptr<Framework::TDBConnection> Connect() const;

  // A user; with a password, Passwd holds its hash as a protected secret.
  void AddUser(const std::string& code, const std::string& name, bool active = true, const std::string& password = {});
  // Replaces the user's Passwd value with `stored` as it stands.
  void SetPasswd(const std::string& code, const std::string& stored);
  // A command that carries rights.
  void AddCommand(const std::string& objectId, const std::string& description, bool inverse = false);
  // The user's eight permissions on a command in bit order (Execute .. Export); nullopt is NULL.
  void SetRights(const std::string& code, const std::string& objectId, const std::array<std::optional<bool>, 8>& rights);

private:
  TTempFolder FTemp;
  Framework::TDatabaseURI FURI;
};
