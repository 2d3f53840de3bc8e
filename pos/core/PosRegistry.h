#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

class TDbConnection;

// The key/value table POS_REGISTRY of the local database: device, synchronisation and display
// settings (RNAME key, RTYPE, RVALUE text, RDATA binary, ROWVER raised by every upsert).
//
// The functions without a connection may be called from any thread. On the UI thread (the
// process's main thread, which owns the shared connection) they run on the shared connection, in
// its current transaction when one is open. On any other thread each call opens an attachment of
// its own with the shared connection's parameters, as last seen on the UI thread (see
// PublishRegistryConnection), and closes it again: a worker never touches the shared connection.
// Keys are always bound as parameters. Database errors propagate as EDatabaseError.

// Type codes of RTYPE.
enum TRegistryType : int { rtText = 1, rtInteger = 3, rtBoolean = 5, rtBinary = 10 };

// RVALUE of the key; the empty text when there is no row or the value is null.
std::string GetRegistryValue(std::string_view key);
// RDATA of the key as UTF-8 text; the empty text when there is no row. A value stored protected
// (UpsertRegistrySecret) comes back unprotected; ESecretError when it cannot be.
std::string GetRegistryData(std::string_view key);
// The same, but nothing when there is no row (a row with a null value gives the empty text).
std::optional<std::string> FindRegistryData(std::string_view key);
// RDATA as it is stored (pictures and other binary values).
std::string GetRegistryBytes(std::string_view key);
// True when the value, trimmed, reads "TRUE", "T" or "1" in any letter case; false otherwise,
// a missing row included.
bool GetRegistryFlag(std::string_view key);
bool IsRegistryTrue(std::string_view value);

// One UPDATE OR INSERT matching on RNAME: RTYPE = type, RVALUE = value, RDATA = null, ROWVER = the
// old ROWVER + 1, or 1 for a new row. A binary key is emptied with the empty text and rtBinary.
void UpsertRegistryValue(std::string_view key, std::string_view value, int type);
// A plain UPDATE of RVALUE matched on RNAME, for switches whose rows exist from the database's
// creation: RTYPE, RDATA and ROWVER stay as they are, and a missing row is not created. False when
// there is no row of that key.
bool UpdateRegistryValue(std::string_view key, std::string_view value);
// The same for binary data: RTYPE 10, RVALUE null, RDATA all bytes of the stream from its start
// (it is rewound first). Throws std::invalid_argument "Stream cannot be nil" for no stream,
// before touching the database.
void UpsertRegistryBlob(std::string_view key, std::istream* stream);
void UpsertRegistryBlob(std::string_view key, std::string_view bytes);
// Stores a secret (tokens, keys) protected with the machine key as the binary value.
void UpsertRegistrySecret(std::string_view key, std::string_view clearValue);
// The same for a secret kept in RVALUE (terminal signature keys and the like), with type rtText;
// the protected form of a secret up to 140 bytes fits the column. GetRegistrySecretValue gives it
// back unprotected, and a value still stored in clear as it is.
void UpsertRegistrySecretValue(std::string_view key, std::string_view clearValue);
std::string GetRegistrySecretValue(std::string_view key);

// Records, on the UI thread, the shared connection's parameters for the workers' attachments.
// Every registry call on the UI thread does this too; start-up and a database switch call it
// after connecting so that a worker's first read already finds the database.
void PublishRegistryConnection();

// The same operations on a given connection (used by code that holds a connection of its own).
std::string GetRegistryValue(TDbConnection& connection, std::string_view key);
std::string GetRegistryBytes(TDbConnection& connection, std::string_view key);
std::optional<std::string> FindRegistryBytes(TDbConnection& connection, std::string_view key);
void UpsertRegistryValue(TDbConnection& connection, std::string_view key, std::string_view value, int type);
bool UpdateRegistryValue(TDbConnection& connection, std::string_view key, std::string_view value);
void UpsertRegistryBlob(TDbConnection& connection, std::string_view key, std::string_view bytes);
