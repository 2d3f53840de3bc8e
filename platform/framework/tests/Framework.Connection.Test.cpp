/*
 * Checks how database addresses are parsed, how the schema script is split, and what a connection
 * reports and does on a real back-office database. The database tests share a fixture class that
 * gives each test a fresh file and an open connection. Expected tables and fields follow the
 * schema, so a schema change may need new values here.
 */
#include "Framework.Connection.h"
#include "Framework.Schema.h"

#include <BackOfficeFixture.h>
#include <DbError.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Framework;

TEST(DatabaseURI, ParsesEmbeddedAndServerForms) {
  const TDatabaseURI embedded = TDatabaseURI::Parse("firebird:///var/lib/kassora/My%20Company.fdb");
  EXPECT_EQ(embedded.ConnectionType, ctEmbedded);
  EXPECT_EQ(embedded.Path, "/var/lib/kassora/My Company.fdb");
  // The space is decoded for the file path and encoded again in the text form.
  EXPECT_EQ(embedded.ToString(), "firebird:///var/lib/kassora/My%20Company.fdb");

  TDatabaseURI server = TDatabaseURI::Parse("firebird://backoffice@db.example:3051/data/company.fdb");
  EXPECT_EQ(server.ConnectionType, ctServer);
  EXPECT_EQ(server.Host, "db.example");
  EXPECT_EQ(server.Port, 3051);
  EXPECT_EQ(server.UserName, "backoffice");
  EXPECT_EQ(server.Path, "/data/company.fdb");
  server.Password = "secret";
  // The text form must leave the password out, while the connection parameters carry it.
  EXPECT_EQ(server.ToString().find("secret"), std::string::npos);
  EXPECT_EQ(server.ToParams().Password, "secret");

  // In turn: another scheme, no path, an empty path, ports outside 1 to 65535, a port that is no
  // number, and a percent escape cut short.
  for (const char* bad : {"http://x/y.fdb", "firebird://host", "firebird:///", "firebird://h:0/x", "firebird://h:99999/x",
                          "firebird://h:x1/y", "firebird:///a%2"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TDatabaseURI::Parse(bad), std::invalid_argument);
  }
}

TEST(BackOfficeSchema, ScriptSplitsIntoStatements) {
  // The comment line and the closing semicolons go, line breaks inside a statement stay, and the
  // blanks after the last semicolon make no third statement.
  const auto statements = SplitScript("-- note\nCREATE TABLE A (X INTEGER);\n\nCREATE TABLE B (\n  Y INTEGER\n);  \n");
  EXPECT_EQ(statements, (std::vector<std::string>{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (\n  Y INTEGER\n)"}));
}

class ConnectionTest : public testing::Test {
protected:
  // Declared before Connection, so the connection is destroyed before the folder with its
  // database.
  TBackOfficeFixture Fixture;
  std::unique_ptr<TDBConnection> Connection = Fixture.Connect();
};

TEST_F(ConnectionTest, FixtureTablesThroughTheSystemTables) {
  // The comparison includes the order, so a new table belongs at its alphabetical place.
  const std::vector<std::string> want = {"SY_ACCESSRIGHT", "SY_DIY",     "SY_DIY_OBJECT", "SY_DOCNO",
                                         "SY_DOCNO_DTL",   "SY_PASSKEY", "SY_PROFILE",    "SY_REGISTRY",
                                         "SY_REPORT",      "SY_USER",    "SY_USER_ACCESSRIGHT", "SY_USER_RIGHT",
                                         "SY_VIEW"};
  EXPECT_EQ(Connection->GetRelationNames(), want);

  // The name is given in lower case on purpose: the lookup must still find SY_USER.
  const auto fields = Connection->GetFields("sy_user");
  ASSERT_GE(fields.size(), 7u);
  EXPECT_EQ(fields[0].Name, "CODE");
  EXPECT_EQ(fields[0].DataType, TFieldType::String);
  EXPECT_EQ(fields[0].Size, 20);
  EXPECT_FALSE(fields[0].Nullable);
  const auto active = std::find_if(fields.begin(), fields.end(), [](const TTableField& f) { return f.Name == "ISACTIVE"; });
  ASSERT_NE(active, fields.end());
  EXPECT_EQ(active->DataType, TFieldType::Boolean);

  const auto profile = Connection->GetFields("SY_PROFILE");
  EXPECT_EQ(profile[0].DataType, TFieldType::LargeInt);
  EXPECT_EQ(profile.back().DataType, TFieldType::Blob);
  EXPECT_EQ(Connection->GetFields("SY_DIY")[2].DataType, TFieldType::String);  // text BLOB

  EXPECT_THROW(Connection->GetFields("NO_SUCH_TABLE"), EDatabaseError);

  const auto indexes = Connection->GetIndexNames("SY_DOCNO_DTL");
  ASSERT_NE(std::find(indexes.begin(), indexes.end(), "SY_DOCNO_DTL_PERIOD"), indexes.end());
  // The fields must come in key order, not just as a set.
  EXPECT_EQ(Connection->GetIndexFields("SY_DOCNO_DTL_PERIOD"),
            (std::vector<std::string>{"DOCKEY", "PERIODYEAR", "PERIODMONTH"}));
}

TEST_F(ConnectionTest, BatchRunsInOneTransaction) {
  // Despite its name this builds an UPDATE, so the row has to exist beforehand.
  auto insert = [](const char* name, std::optional<std::string> value) {
    auto update = std::make_shared<TSQLUpdateClause>("SY_REGISTRY");
    update->Set("RegValue", Value(TValueString(value.value_or(""))));
    update->SetWhere(std::make_shared<TSQLComparisonPredicate>(Column("RegName"), TSQLComparison::Equal,
                                                               Value(TValueString(name))));
    return update;
  };
  Connection->Db().ExecSQL("INSERT INTO SY_REGISTRY (RegName, RegValue) VALUES ('View.Dirty', 'false')");
  // Too long for RegValue, so the second statement fails after the first has already set "true".
  auto tooLong = insert("View.Dirty", std::string(2000, 'x'));
  EXPECT_THROW(Connection->ExecuteBatch({insert("View.Dirty", "true"), tooLong}), EDatabaseError);
  EXPECT_FALSE(Connection->InTransaction());

  const auto clone = Connection->Clone();
  clone->Open();
  TSQLSelectClause select;
  select.AddColumn("RegValue");
  select.AddFrom(std::make_shared<TSQLTableClause>("SY_REGISTRY"));
  // The second connection sees only committed data. Reading "false" shows that the first update
  // was rolled back with the failed one.
  EXPECT_EQ(clone->OpenQuery(select)->Fields(0).AsString(), "false");
  Connection->ExecuteBatch({insert("View.Dirty", "true")});
  EXPECT_EQ(clone->OpenQuery(select)->Fields(0).AsString(), "true");
}

TEST_F(ConnectionTest, EmptyTableStillGivesTypedFields) {
  const auto ds = Connection->OpenTable("SY_REPORT");
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->FieldByName("ReportName").DataType(), TFieldType::String);
  EXPECT_EQ(ds->FieldByName("ReportName").Size(), 100);
  EXPECT_EQ(ds->FieldByName("AutoKey").DataType(), TFieldType::LargeInt);
}
