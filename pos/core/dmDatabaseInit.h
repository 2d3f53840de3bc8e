#pragma once

#include <string>
#include <string_view>
#include <vector>

class TDbConnection;

// The program's database version as text ("2"): the DB_MAJOR resource, written to POS_REGISTRY
// "db.version" of every new database.
std::string DBVersion();

// Fills a new, empty database: the tables of the INIT_SCHEMA script, the indexes of INIT_INDEX and
// the default rows. Throws EDatabaseError "Failed to create table: <engine message>" or "Failed to
// create index: ..." at the first failing statement (later statements do not run), or the engine's
// error of a failing default row.
void InitializeDatabase(TDbConnection& connection);
// On the shared connection.
void InitializeDatabase();

// The default registry, button and document-number rows, each committed on its own.
void SeedDefaultData(TDbConnection& connection);
void SeedDefaultData();

// The statements of a script: the text split at every ";", each piece trimmed; empty pieces and
// pieces that begin with "--" (a leading comment hides the whole piece) are left out.
std::vector<std::string> SplitScript(std::string_view script);
