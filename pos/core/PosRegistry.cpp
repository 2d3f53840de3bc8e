/*
 * Stores program settings as rows of POS_REGISTRY, with text in RVALUE and bytes in RDATA. The
 * functions taking a connection do the SQL; those without one go through WithConnection, which
 * uses the shared connection on the UI thread and a short-lived one elsewhere. The two sides share
 * only the published connection parameters, guarded by a mutex. The UI thread must therefore have
 * published them, by PublishRegistryConnection or by its own registry access, before another
 * thread calls in.
 */
#include "PosRegistry.h"

#include "GeneralHelpers.h"
#include "dmFirebird.h"

#include <AsciiText.h>
#include <DbConnection.h>
#include <DbError.h>
#include <DbQuery.h>
#include <SecretProtector.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <istream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// On Linux the main thread's ID equals the process ID, so the UI must run on the main thread for
// this test to hold.
bool OnUiThread() { return ::syscall(SYS_gettid) == ::getpid(); }

std::mutex& ParamsLock() {
  static std::mutex lock;
  return lock;
}

std::optional<TDbConnectionParams>& PublishedParams() {
  static std::optional<TDbConnectionParams> params;
  return params;
}

// Runs `body` on the connection this thread may use.
template <class F>
decltype(auto) WithConnection(F&& body) {
  if (OnUiThread()) {
    TDbConnection& shared = GetConnection();
    {
      // The inner scope releases the lock before the body runs, so a slow query does not hold up
      // other threads. Republishing on each call keeps the parameters current.
      const std::lock_guard guard(ParamsLock());
      PublishedParams() = shared.Params();
    }
    return body(shared);
  }
  std::optional<TDbConnectionParams> params;
  {
    const std::lock_guard guard(ParamsLock());
    params = PublishedParams();
  }
  if (!params) throw EDatabaseError("The settings registry cannot be read before the program has opened its database.");
  // This connection ends with the call, so a body must return values, not references into the
  // connection or its queries.
  TDbConnection own(*params);
  own.Connect();
  return body(own);
}

// The subquery takes the row's present version: a new key starts at 0 + 1 = 1, and a row at 4
// moves to 5. MATCHING makes RNAME decide between update and insert.
constexpr const char* UpsertSql =
    "UPDATE OR INSERT INTO POS_REGISTRY (RNAME, RTYPE, RVALUE, RDATA, ROWVER) "
    "VALUES (:RNAME, :RTYPE, :RVALUE, :RDATA, "
    "COALESCE((SELECT R.ROWVER FROM POS_REGISTRY R WHERE R.RNAME = :RNAME), 0) + 1) "
    "MATCHING (RNAME)";

}  // namespace

bool IsRegistryTrue(std::string_view value) {
  const std::string text = UpperAsciiText(TrimText(value));
  return text == "TRUE" || text == "T" || text == "1";
}

std::string GetRegistryValue(TDbConnection& connection, std::string_view key) {
  TDbQuery q(connection);
  q.SetSQL("SELECT RVALUE FROM POS_REGISTRY WHERE RNAME = :RNAME");
  q.ParamByName("RNAME").SetString(std::string(key));
  q.Open();
  // A missing row and a stored empty text look the same to the caller.
  return q.Eof() ? std::string{} : q.FieldByName("RVALUE").AsString();
}

// Unlike GetRegistryBytes, this keeps a missing row (nullopt) apart from a row whose data is
// empty.
std::optional<std::string> FindRegistryBytes(TDbConnection& connection, std::string_view key) {
  TDbQuery q(connection);
  q.SetSQL("SELECT RDATA FROM POS_REGISTRY WHERE RNAME = :RNAME");
  q.ParamByName("RNAME").SetString(std::string(key));
  q.Open();
  if (q.Eof()) return std::nullopt;
  return q.FieldByName("RDATA").AsBlob();
}

std::string GetRegistryBytes(TDbConnection& connection, std::string_view key) {
  return FindRegistryBytes(connection, key).value_or(std::string());
}

void UpsertRegistryValue(TDbConnection& connection, std::string_view key, std::string_view value, int type) {
  TDbQuery q(connection);
  q.SetSQL(UpsertSql);
  q.ParamByName("RNAME").SetString(std::string(key));
  q.ParamByName("RTYPE").SetInt64(type);
  q.ParamByName("RVALUE").SetString(std::string(value));
  // Clearing the other column leaves a row with either text or bytes, so no old blob outlives a
  // change to text.
  q.ParamByName("RDATA").Clear();
  q.ExecSQL();
}

// Changes RVALUE alone, leaving type, data and version as they were, and never creates a row:
// false means the key does not exist.
bool UpdateRegistryValue(TDbConnection& connection, std::string_view key, std::string_view value) {
  TDbQuery q(connection);
  q.SetSQL("UPDATE POS_REGISTRY SET RVALUE = :RVALUE WHERE RNAME = :RNAME");
  q.ParamByName("RNAME").SetString(std::string(key));
  q.ParamByName("RVALUE").SetString(std::string(value));
  return q.ExecSQL() > 0;
}

void UpsertRegistryBlob(TDbConnection& connection, std::string_view key, std::string_view bytes) {
  TDbQuery q(connection);
  q.SetSQL(UpsertSql);
  q.ParamByName("RNAME").SetString(std::string(key));
  q.ParamByName("RTYPE").SetInt64(rtBinary);
  q.ParamByName("RVALUE").Clear();
  q.ParamByName("RDATA").SetBlob(std::string(bytes));
  q.ExecSQL();
}

std::string GetRegistryValue(std::string_view key) {
  return WithConnection([&](TDbConnection& c) { return GetRegistryValue(c, key); });
}

std::string GetRegistryBytes(std::string_view key) {
  return WithConnection([&](TDbConnection& c) { return GetRegistryBytes(c, key); });
}

std::string GetRegistryData(std::string_view key) { return FindRegistryData(key).value_or(std::string()); }

std::optional<std::string> FindRegistryData(std::string_view key) {
  std::optional<std::string> bytes = WithConnection([&](TDbConnection& c) { return FindRegistryBytes(c, key); });
  // Bytes without the protection mark are returned unchanged, so callers need not know how a value
  // was stored.
  if (bytes && TSecretProtector::IsProtected(*bytes)) return TSecretProtector().Unprotect(*bytes);
  return bytes;
}

bool GetRegistryFlag(std::string_view key) { return IsRegistryTrue(GetRegistryValue(key)); }

void UpsertRegistryValue(std::string_view key, std::string_view value, int type) {
  WithConnection([&](TDbConnection& c) { UpsertRegistryValue(c, key, value, type); });
}

bool UpdateRegistryValue(std::string_view key, std::string_view value) {
  return WithConnection([&](TDbConnection& c) { return UpdateRegistryValue(c, key, value); });
}

void UpsertRegistryBlob(std::string_view key, std::istream* stream) {
  if (!stream) throw std::invalid_argument("Stream cannot be nil");
  // A stream that was read to its end may carry a fail state, in which seekg does nothing;
  // clearing first lets the whole content be read from the start.
  stream->clear();
  stream->seekg(0);
  const std::string bytes{std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()};
  UpsertRegistryBlob(key, bytes);
}

void UpsertRegistryBlob(std::string_view key, std::string_view bytes) {
  WithConnection([&](TDbConnection& c) { UpsertRegistryBlob(c, key, bytes); });
}

// Keeps the secret in RDATA, where FindRegistryData recognises and unprotects it.
void UpsertRegistrySecret(std::string_view key, std::string_view clearValue) {
  UpsertRegistryBlob(key, TSecretProtector().Protect(clearValue));
}

// Keeps the secret in RVALUE instead, so it must be read with GetRegistrySecretValue;
// GetRegistryValue would return the protected form.
void UpsertRegistrySecretValue(std::string_view key, std::string_view clearValue) {
  UpsertRegistryValue(key, TSecretProtector().Protect(clearValue), rtText);
}

std::string GetRegistrySecretValue(std::string_view key) { return TSecretProtector().Unprotect(GetRegistryValue(key)); }

void PublishRegistryConnection() {
  // Other threads leave quietly, since the shared connection belongs to the UI thread.
  if (!OnUiThread()) return;
  const TDbConnectionParams params = GetConnection().Params();
  const std::lock_guard guard(ParamsLock());
  PublishedParams() = params;
}
