/*
 * Runs SQL with named parameters and presents the results as rows of typed values. SetSQL splits
 * the text into engine SQL and parameters; Run prepares it when needed, sends the values and
 * either holds the whole result or keeps an engine cursor that Next reads in portions. Fields are
 * views that are pointed at the current row after each move. Without an explicit transaction on
 * the connection, a run starts its own and commits it or hands it to the cursor. The connection
 * makes its queries drop statements and cursors before it detaches.
 */
#include "DbQuery.h"

#include "DbConnection.h"
#include "DbSqlParams.h"
#include "FbApi.h"

#include <AsciiText.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Firebird;
using namespace std::chrono;

namespace {

constexpr unsigned CharsetUtf8 = 4;
constexpr unsigned CharsetOctets = 1;
constexpr int BlobSubTypeText = 1;
// Longest text, in bytes, that is sent as VARCHAR; longer text is accepted for a BLOB column
// alone.
constexpr unsigned MaxVarchar = 32765;
// Fields point here when there is no current row, so reading one past the end gives null instead
// of following a dangling pointer.
const TDbValue NullValue;

// Firebird counts days from 1858-11-17 and time in units of 100 microseconds.
const sys_days FbEpoch = sys_days(year{1858} / November / 17);
constexpr std::int64_t FbTimeUnitUs = 100;

// Days since the Firebird epoch: 1858-11-18 gives 1 and 1970-01-01 gives 40587.
ISC_DATE EncodeDate(TDate date) { return ISC_DATE((sys_days(date) - FbEpoch).count()); }
TDate DecodeDate(ISC_DATE date) { return TDate(FbEpoch + days(date)); }
// The division drops what is finer than 100 microseconds: 1234567 becomes 12345 units and reads
// back as 1234500.
ISC_TIME EncodeTime(microseconds sinceMidnight) { return ISC_TIME(sinceMidnight.count() / FbTimeUnitUs); }
microseconds DecodeTime(ISC_TIME time) { return microseconds(std::int64_t(time) * FbTimeUnitUs); }

ISC_TIMESTAMP EncodeTimestamp(microseconds sinceEpoch) {
  // floor rounds towards the past, so moments before 1970 work too: -1 microsecond falls on
  // 1969-12-31 with 86399999999 microseconds since midnight. Plain truncation would give
  // 1970-01-01 and a negative time.
  const auto day = floor<days>(sys_time<microseconds>(sinceEpoch));
  return {EncodeDate(TDate(day)), EncodeTime(sys_time<microseconds>(sinceEpoch) - day)};
}

TDateTime DecodeTimestamp(const ISC_TIMESTAMP& ts) {
  const sys_days day = sys_days(DecodeDate(ts.timestamp_date));
  return TDateTime(day.time_since_epoch() + DecodeTime(ts.timestamp_time));
}

// Copies bytes instead of casting the pointer, so the offset need not be aligned for T. The caller
// makes sure that the value fits in the buffer.
template <class T>
void Put(unsigned char* buffer, unsigned offset, const T& value) {
  std::memcpy(buffer + offset, &value, sizeof value);
}

template <class T>
T Get(const unsigned char* buffer, unsigned offset) {
  T value;
  std::memcpy(&value, buffer + offset, sizeof value);
  return value;
}

// The BLOB belongs to the given transaction, which must be the one the statement runs in. Text is
// sent in pieces: 70000 bytes go as 32768, 32768 and 4464. Empty input still creates a BLOB, one
// of length zero and not null.
ISC_QUAD WriteBlob(ThrowStatusWrapper* status, IAttachment* attachment, ITransaction* transaction,
                   const std::string& bytes) {
  ISC_QUAD id{};
  IBlob* blob = attachment->createBlob(status, transaction, &id, 0, nullptr);
  try {
    constexpr std::size_t Segment = 32768;
    for (std::size_t at = 0; at < bytes.size(); at += Segment) {
      const std::size_t n = std::min(Segment, bytes.size() - at);
      blob->putSegment(status, unsigned(n), bytes.data() + at);
    }
    blob->close(status);
  } catch (...) {
    blob->release();
    throw;
  }
  return id;
}

std::string ReadBlob(ThrowStatusWrapper* status, IAttachment* attachment, ITransaction* transaction,
                     ISC_QUAD id) {
  std::string bytes;
  IBlob* blob = attachment->openBlob(status, transaction, &id, 0, nullptr);
  try {
    char segment[32768];
    for (;;) {
      unsigned got = 0;
      const int result = blob->getSegment(status, sizeof segment, segment, &got);
      // RESULT_SEGMENT means that the segment was longer than the buffer and its rest comes with
      // the next call, so these bytes count as well. Other results end the loop.
      if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) bytes.append(segment, got);
      else break;
    }
    blob->close(status);
  } catch (...) {
    blob->release();
    throw;
  }
  return bytes;
}

// Takes over the handle: after a failed rollback it is released instead, so the caller must not
// use it again.
void QuietRollback(ITransaction* transaction) {
  CheckStatusWrapper quiet(Fb::Master()->getStatus());
  transaction->rollback(&quiet);
  if (quiet.getState() & IStatus::STATE_ERRORS) transaction->release();
  quiet.dispose();
}

// A transaction the query started for itself: rolled back unless committed or handed on.
struct TOwnTransaction {
  ITransaction* T = nullptr;
  ~TOwnTransaction() {
    if (T) QuietRollback(T);
  }
  void Commit(ThrowStatusWrapper* status) {
    // Taken out before the commit, so that the destructor does not roll back a second time when
    // the commit fails.
    ITransaction* transaction = std::exchange(T, nullptr);
    try {
      transaction->commit(status);
    } catch (...) {
      QuietRollback(transaction);
      throw;
    }
  }
};

}  // namespace

// The open engine cursor of a forward-only result and the BLOBs of the held rows not read yet.
struct TDbQuery::TCursor {
  IAttachment* Attachment = nullptr;
  ITransaction* Transaction = nullptr;
  // False when the rows are read in the connection's explicit transaction, which the destructor
  // then leaves alone.
  bool OwnTransaction = false;
  IResultSet* ResultSet = nullptr;
  IMessageMetadata* Out = nullptr;
  std::vector<unsigned char> Message;
  // Runs parallel to the query's held rows: entry r belongs to row r and is empty when that row
  // has no unread BLOB.
  std::vector<std::vector<std::pair<unsigned, ISC_QUAD>>> Blobs;  // per held row: column, BLOB id
  // Remembers that the engine reported the end, so a later refill does not fetch from the
  // exhausted cursor again.
  bool Ended = false;

  // Never throws: runs in clean-up paths. Its own transaction only read, so ending it cannot lose work.
  ~TCursor() {
    CheckStatusWrapper quiet(Fb::Master()->getStatus());
    // The result set goes before the transaction it reads in. The status is reset in between, so
    // an error from closing is not mistaken for a failed commit.
    if (ResultSet) {
      ResultSet->close(&quiet);
      if (quiet.getState() & IStatus::STATE_ERRORS) ResultSet->release();
      quiet.init();
    }
    if (OwnTransaction) {
      Transaction->commit(&quiet);
      if (quiet.getState() & IStatus::STATE_ERRORS) QuietRollback(Transaction);
    }
    if (Out) Out->release();
    quiet.dispose();
  }
};

struct TDbQuery::TStatement {
  IStatement* Statement = nullptr;
  // The connection's attachment count at the time of preparing; a different count means the
  // statement belongs to an earlier attachment.
  unsigned Generation = 0;

  ~TStatement() {
    if (!Statement) return;
    CheckStatusWrapper status(Fb::Master()->getStatus());
    Statement->free(&status);
    if (status.getState() & IStatus::STATE_ERRORS) Statement->release();
    status.dispose();
  }
};

// Registers with the connection, which can then close this query's results when a transaction or
// the attachment ends. The thread check passes while disconnected, so a query may be created
// before Connect.
TDbQuery::TDbQuery(TDbConnection& connection) : FConnection(&connection) {
  connection.F->CheckThread();
  connection.F->Queries.insert(this);
}

TDbQuery::~TDbQuery() {
  // The cursor reads from the statement and therefore goes first.
  FCursor.reset();
  FStatement.reset();
  if (FConnection) FConnection->F->Queries.erase(this);
}

// A buffered result has no cursor and stays readable after a Disconnect; a forward-only one is
// closed, because its remaining rows are still in the engine.
void TDbQuery::ReleaseStatement() {
  if (FCursor) Close();
  FStatement.reset();
}

void TDbQuery::ConnectionGone() {
  ReleaseStatement();
  FConnection = nullptr;
}

void TDbQuery::CloseCursor() { FCursor.reset(); }

void TDbQuery::CloseCursorOf(const void* transaction) {
  if (FCursor && FCursor->Transaction == transaction) Close();
}

void TDbQuery::SetSQL(std::string sql) {
  Close();
  FStatement.reset();
  TParsedSql parsed = ParseNamedParams(sql);
  FSql = std::move(sql);
  FEngineSql = std::move(parsed.Sql);
  FPositions = std::move(parsed.Names);
  FParams.clear();
  // FPositions has one entry for each "?", FParams one for each distinct name: "a = :x or b = :x
  // or c = :y" gives three positions but two parameters. Setting x once thus fills both of its
  // places.
  for (const std::string& name : FPositions)
    if (!FindParam(name)) FParams.emplace_back(name);
}

TDbParam* TDbQuery::FindParam(std::string_view name) {
  // The key is folded to upper case but the stored name is compared as it is, so this relies on
  // parameters holding their names in upper case.
  const std::string key = UpperAsciiText(name);
  for (TDbParam& p : FParams)
    if (p.Name() == key) return &p;
  return nullptr;
}

TDbParam& TDbQuery::ParamByName(std::string_view name) {
  if (TDbParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + std::string(name) + "' not found.");
}

const TDbField* TDbQuery::FindField(std::string_view name) const {
  const std::string key = UpperAsciiText(name);
  // When two columns share a name, the first one is found.
  for (const TDbField& f : FFields)
    if (UpperAsciiText(f.FieldName()) == key) return &f;
  return nullptr;
}

const TDbField& TDbQuery::FieldByName(std::string_view name) const {
  if (const TDbField* f = FindField(name)) return *f;
  throw EDatabaseError("Field '" + std::string(name) + "' not found.");
}

// Ends the result but keeps the prepared statement and the parameter values, so the same SQL can
// run again without preparing. References to fields are invalid afterwards.
void TDbQuery::Close() {
  CloseCursor();
  FActive = false;
  FForwardOnly = false;
  FRows.clear();
  FFields.clear();
  FRow = 0;
  FRowsBefore = 0;
}

void TDbQuery::Next() {
  if (FRow < FRows.size()) ++FRow;
  // With three rows held and the cursor on the third, FRow becomes 3 and the next portion replaces
  // them, starting again at 0. Without an engine cursor FRow stays one past the last row.
  if (FRow >= FRows.size() && FCursor) FetchBuffer();
  PointFieldsAtRow();
}

void TDbQuery::First() {
  // Allowed while the first row is still the current one; rows already replaced by a later portion
  // cannot be brought back.
  if (FForwardOnly && (FRow > 0 || FRowsBefore > 0))
    throw EDatabaseError("A forward-only result cannot go back to its first row.");
  FRow = 0;
  PointFieldsAtRow();
}

// For a forward-only result this counts the rows fetched so far, not the total: 100 rows passed
// and 50 held give 150.
std::size_t TDbQuery::RecordCount() const { return FRowsBefore + FRows.size(); }

// Must run after each change to FRow or FRows, since the fields hold pointers into the rows. Marks
// of unread BLOBs are cleared first and then set again for the columns the current row lists as
// pending.
void TDbQuery::PointFieldsAtRow() {
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    FFields[i].FValue = FRow < FRows.size() ? &FRows[FRow][i] : &NullValue;
    FFields[i].FPending = nullptr;
    FFields[i].FIndex = unsigned(i);
  }
  if (FCursor && FRow < FCursor->Blobs.size())
    for (const auto& [column, id] : FCursor->Blobs[FRow]) FFields[column].FPending = this;
}

std::uint64_t TDbQuery::ExecSQL() {
  Run(rmExec);
  return FRowsAffected;
}

void TDbQuery::Open() { Run(rmBuffered); }

void TDbQuery::OpenForwardOnly() { Run(rmForwardOnly); }

void TDbField::Load() const { FPending->LoadBlob(*this); }

namespace {

// The input message: each "?" takes the type of the value given to its parameter, so the engine
// does the conversion to the column's type; a NULL keeps the type the engine described.
struct TInput {
  IMessageMetadata* Meta = nullptr;
  std::vector<unsigned char> Buffer;
  ~TInput() {
    if (Meta) Meta->release();
  }
};

void BuildInput(ThrowStatusWrapper* status, IStatement* statement, IAttachment* attachment,
                ITransaction* transaction, const std::vector<const TDbParam*>& values, TInput& input) {
  IMessageMetadata* described = statement->getInputMetadata(status);
  struct TRel { IMessageMetadata* M; ~TRel() { M->release(); } } releaseDescribed{described};
  const unsigned count = described->getCount(status);
  if (count != values.size())
    throw EDatabaseError("The statement has " + std::to_string(count) + " parameters, the text names " +
                         std::to_string(values.size()) + ".");
  // Starts from the types the engine described, so a parameter whose type is not set below keeps
  // them.
  IMetadataBuilder* builder = described->getBuilder(status);
  struct TRelB { IMetadataBuilder* B; ~TRelB() { B->release(); } } releaseBuilder{builder};

  // The scale is a power of ten: a decimal with Unscaled 1234 and Scale 2 is sent as 1234 with
  // scale -2, meaning 12.34.
  auto setType = [&](unsigned i, unsigned type, unsigned length, int scale = 0, int subType = 0,
                     unsigned charSet = 0) {
    builder->setType(status, i, type);
    builder->setLength(status, i, length);
    builder->setScale(status, i, scale);
    builder->setSubType(status, i, subType);
    builder->setCharSet(status, i, charSet);
  };
  // Two passes are needed, because the offsets of the values are known only once the types and
  // lengths have been settled for the whole message.
  for (unsigned i = 0; i < count; ++i) {
    const TDbValue& v = values[i]->Value();
    // The lowest bit of an engine type says that the value may be null; it is masked off before
    // comparing.
    const unsigned describedType = described->getType(status, i) & ~1u;
    const bool toBlob = describedType == SQL_BLOB;
    const int blobSubType = toBlob ? described->getSubType(status, i) : 0;
    // Empty text is declared with length 1, though its stored length in the message stays 0.
    if (auto* s = std::get_if<std::string>(&v)) {
      if (toBlob) setType(i, SQL_BLOB, sizeof(ISC_QUAD), 0, blobSubType);
      else if (s->size() > MaxVarchar)
        throw EDatabaseError("Parameter '" + values[i]->Name() + "': text longer than " +
                             std::to_string(MaxVarchar) + " bytes needs a BLOB column.");
      else setType(i, SQL_VARYING, unsigned(std::max<std::size_t>(s->size(), 1)), 0, 0, CharsetUtf8);
    } else if (std::holds_alternative<std::int64_t>(v)) setType(i, SQL_INT64, 8);
    else if (std::holds_alternative<double>(v)) setType(i, SQL_DOUBLE, 8);
    else if (std::holds_alternative<bool>(v)) setType(i, SQL_BOOLEAN, 1);
    else if (auto* d = std::get_if<TDbDecimal>(&v)) setType(i, SQL_INT64, 8, -d->Scale);
    else if (std::holds_alternative<TDate>(v)) setType(i, SQL_TYPE_DATE, sizeof(ISC_DATE));
    else if (std::holds_alternative<TDateTime>(v) || std::holds_alternative<TDateTimeOffset>(v))
      setType(i, SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
    else if (std::holds_alternative<TDbTime>(v)) setType(i, SQL_TYPE_TIME, sizeof(ISC_TIME));
    else if (std::holds_alternative<TDbBlob>(v)) setType(i, SQL_BLOB, sizeof(ISC_QUAD), 0, blobSubType);
    else if (describedType == SQL_NULL) setType(i, SQL_VARYING, 1, 0, 0, CharsetUtf8);
  }
  input.Meta = builder->getMetadata(status);
  input.Buffer.assign(input.Meta->getMessageLength(status), 0);
  unsigned char* buf = input.Buffer.data();

  for (unsigned i = 0; i < count; ++i) {
    const TDbValue& v = values[i]->Value();
    const unsigned at = input.Meta->getOffset(status, i);
    // The engine reads -1 as null. The value's own bytes then do not matter and stay zero.
    Put<short>(buf, input.Meta->getNullOffset(status, i), IsNull(v) ? -1 : 0);
    if (IsNull(v)) continue;
    const bool blob = (input.Meta->getType(status, i) & ~1u) == SQL_BLOB;
    if (auto* s = std::get_if<std::string>(&v)) {
      if (blob) Put(buf, at, WriteBlob(status, attachment, transaction, *s));
      else {
        // A VARCHAR is a two-byte length followed by the bytes, without a terminator. The limit
        // checked in the first pass keeps the length within 16 bits.
        Put<unsigned short>(buf, at, static_cast<unsigned short>(s->size()));
        std::memcpy(buf + at + 2, s->data(), s->size());
      }
    } else if (auto* n = std::get_if<std::int64_t>(&v)) Put<ISC_INT64>(buf, at, *n);
    else if (auto* x = std::get_if<double>(&v)) Put(buf, at, *x);
    else if (auto* b = std::get_if<bool>(&v)) Put<unsigned char>(buf, at, *b ? 1 : 0);
    else if (auto* d = std::get_if<TDbDecimal>(&v)) Put<ISC_INT64>(buf, at, d->Unscaled);
    else if (auto* day = std::get_if<TDate>(&v)) Put(buf, at, EncodeDate(*day));
    else if (auto* dt = std::get_if<TDateTime>(&v)) Put(buf, at, EncodeTimestamp(dt->time_since_epoch()));
    else if (auto* off = std::get_if<TDateTimeOffset>(&v)) Put(buf, at, EncodeTimestamp(off->Utc.time_since_epoch()));
    else if (auto* t = std::get_if<TDbTime>(&v)) Put(buf, at, EncodeTime(*t));
    else if (auto* bl = std::get_if<TDbBlob>(&v)) Put(buf, at, WriteBlob(status, attachment, transaction, bl->Bytes));
  }
}

TDbValue ReadColumn(ThrowStatusWrapper* status, IMessageMetadata* meta, unsigned i, const unsigned char* buf,
                    IAttachment* attachment, ITransaction* transaction) {
  // Tested first, because the value's bytes mean nothing when the null flag is set.
  if (Get<short>(buf, meta->getNullOffset(status, i)) != 0) return std::monostate{};
  const unsigned at = meta->getOffset(status, i);
  const unsigned type = meta->getType(status, i) & ~1u;
  const int scale = meta->getScale(status, i);
  auto number = [&](std::int64_t n) -> TDbValue {
    // A stored 1234 with scale -2 becomes TDbDecimal{1234, 2}; with scale 0 the integer is
    // returned as it is.
    if (scale < 0) return TDbDecimal{n, -scale};
    return n;
  };
  switch (type) {
    case SQL_TEXT: {
      // A value of nothing but blanks becomes empty: find_last_not_of returns npos, and adding 1
      // wraps it to 0.
      std::string s(reinterpret_cast<const char*>(buf + at), meta->getLength(status, i));
      // CHAR is padded with blanks (OCTETS with zero bytes, which are data and stay).
      if (meta->getCharSet(status, i) != CharsetOctets) s.erase(s.find_last_not_of(' ') + 1);
      return s;
    }
    case SQL_VARYING:
      return std::string(reinterpret_cast<const char*>(buf + at + 2), Get<unsigned short>(buf, at));
    case SQL_SHORT: return number(Get<short>(buf, at));
    case SQL_LONG: return number(Get<ISC_LONG>(buf, at));
    case SQL_INT64: return number(Get<ISC_INT64>(buf, at));
    case SQL_FLOAT: return double(Get<float>(buf, at));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Get<double>(buf, at);
    case SQL_BOOLEAN: return buf[at] != 0;
    case SQL_TYPE_DATE: return DecodeDate(Get<ISC_DATE>(buf, at));
    case SQL_TYPE_TIME: return DecodeTime(Get<ISC_TIME>(buf, at));
    case SQL_TIMESTAMP: return DecodeTimestamp(Get<ISC_TIMESTAMP>(buf, at));
    case SQL_BLOB: {
      std::string bytes = ReadBlob(status, attachment, transaction, Get<ISC_QUAD>(buf, at));
      if (meta->getSubType(status, i) == BlobSubTypeText) return bytes;
      return TDbBlob{std::move(bytes)};
    }
    case SQL_NULL: return std::monostate{};
    default:
      throw EDatabaseError(std::string("Column '") + meta->getAlias(status, i) + "' has a type this program cannot read.");
  }
}

}  // namespace

// Runs in three modes that differ in what happens to a result: execute, hold the rows, or keep a
// cursor. An earlier result is closed before anything can fail, and a failure leaves the query
// closed, not half filled.
void TDbQuery::Run(TRunMode mode) {
  if (!FConnection) throw EDatabaseError("The query's database connection no longer exists.");
  TDbConnection::TImpl& conn = *FConnection->F;
  conn.CheckConnected();
  Close();
  FRowsAffected = 0;
  FPeakRowsHeld = 0;

  std::vector<const TDbParam*> values;
  for (const std::string& name : FPositions) {
    // Cannot be null, since SetSQL creates a parameter for each name in FPositions.
    const TDbParam* p = FindParam(name);
    if (!p->Assigned()) throw EDatabaseError("Parameter '" + name + "' has no value.");
    values.push_back(p);
  }

  try {
    Fb::Call([&](ThrowStatusWrapper* status) {
      IAttachment* attachment = conn.Attachment;
      // Declared outside the steps that can throw, so a failure in one of them rolls the query's
      // own transaction back.
      TOwnTransaction own;
      if (!conn.Transaction) own.T = conn.StartTx(status);
      ITransaction* transaction = conn.Transaction ? conn.Transaction : own.T;
      if (!FStatement || FStatement->Generation != conn.Generation) {
        FStatement.reset();
        auto prepared = std::make_unique<TStatement>();
        prepared->Statement = attachment->prepare(status, transaction, 0, FEngineSql.c_str(), SQL_DIALECT_V6,
                                                  IStatement::PREPARE_PREFETCH_METADATA);
        prepared->Generation = conn.Generation;
        // Stored after preparing has succeeded, so a failed attempt leaves no statement behind and
        // the next run prepares again.
        FStatement = std::move(prepared);
      }
      IStatement* statement = FStatement->Statement;
      const unsigned kind = statement->getType(status);
      const bool select = kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd;
      const bool forwardOnly = mode == rmForwardOnly && select;
      if (forwardOnly && own.T) {
        // A long read holds its transaction open; a read-only read-committed one keeps no old row
        // versions from being cleaned up meanwhile.
        own.Commit(status);
        // The prepared statement outlives the transaction it was prepared in, so it can be run in
        // this one.
        own.T = conn.StartTx(status, {TDbTransactionOptions::ReadCommitted, TDbTransactionOptions::ReadOnly});
        transaction = own.T;
      }
      TInput input;
      BuildInput(status, statement, attachment, transaction, values, input);

      IMessageMetadata* out = statement->getOutputMetadata(status);
      struct TRel { IMessageMetadata* M; ~TRel() { M->release(); } } releaseOut{out};
      const unsigned columns = out->getCount(status);
      std::vector<unsigned char> row(out->getMessageLength(status));
      std::vector<std::string> names;
      for (unsigned i = 0; i < columns; ++i) names.emplace_back(out->getAlias(status, i));

      auto readRow = [&] {
        std::vector<TDbValue> values(columns);
        for (unsigned i = 0; i < columns; ++i)
          values[i] = ReadColumn(status, out, i, row.data(), attachment, transaction);
        FRows.push_back(std::move(values));
      };
      if (forwardOnly) {
        auto cursor = std::make_unique<TCursor>();
        cursor->Attachment = attachment;
        cursor->Transaction = transaction;
        cursor->ResultSet = statement->openCursor(status, transaction, input.Meta, input.Buffer.data(), out, 0);
        // Set once the cursor is open. If opening fails, the transaction still belongs to own and
        // is rolled back there; from here on the cursor ends it and own must let go.
        cursor->OwnTransaction = own.T != nullptr;
        own.T = nullptr;
        // The local guard gives up one reference when this block ends, and the cursor's destructor
        // another.
        out->addRef();
        cursor->Out = out;
        cursor->Message.resize(row.size());
        FCursor = std::move(cursor);
      } else if (select) {
        IResultSet* cursor = statement->openCursor(status, transaction, input.Meta, input.Buffer.data(), out, 0);
        try {
          while (cursor->fetchNext(status, row.data()) == IStatus::RESULT_OK) readRow();
          cursor->close(status);
        } catch (...) {
          cursor->release();
          throw;
        }
      } else {
        statement->execute(status, transaction, input.Meta, input.Buffer.data(), columns ? out : nullptr,
                           columns ? row.data() : nullptr);
        // A statement with a RETURNING clause delivers its values in the output message, which is
        // kept as one row.
        if (columns) readRow();
        FRowsAffected = statement->getAffectedRecords(status);
      }
      // The rows count as a result only after this commit; if it fails, the handler below discards
      // them. A forward-only run has already handed its transaction over and skips this.
      if (own.T) own.Commit(status);
      for (unsigned i = 0; i < columns; ++i) FFields.emplace_back(names[i], &NullValue);
    });
    FRow = 0;
    FForwardOnly = FCursor != nullptr;
    // ExecSQL leaves the query inactive unless the statement returned columns, so returned values
    // can be read like a result.
    FActive = mode != rmExec || !FFields.empty();
    FPeakRowsHeld = FRows.size();
    if (FCursor) FetchBuffer();
  } catch (...) {
    Close();
    throw;
  }
  PointFieldsAtRow();
}

// Replaces the held rows with the next ones from the engine. A BLOB stays in the engine until its
// field is read; the cursor and its transaction end once the reader has passed the last row.
void TDbQuery::FetchBuffer() {
  FConnection->F->CheckConnected();
  FRowsBefore += FRows.size();
  FRows.clear();
  FCursor->Blobs.clear();
  FRow = 0;
  try {
    Fb::Call([&](ThrowStatusWrapper* status) {
      TCursor& c = *FCursor;
      const unsigned columns = c.Out->getCount(status);
      // Stops at FFetchRows, which bounds the rows held in memory. With five rows and a limit of
      // two the portions are 2, 2, 1 and finally an empty one.
      while (!c.Ended && FRows.size() < FFetchRows) {
        if (c.ResultSet->fetchNext(status, c.Message.data()) != IStatus::RESULT_OK) {
          c.Ended = true;
          break;
        }
        std::vector<TDbValue> values(columns);
        std::vector<std::pair<unsigned, ISC_QUAD>> blobs;
        for (unsigned i = 0; i < columns; ++i) {
          // A BLOB that is not null is noted by its id, and its value stays null until it is
          // loaded. A null BLOB needs no loading and is read like other columns.
          const bool blob = (c.Out->getType(status, i) & ~1u) == SQL_BLOB;
          if (blob && Get<short>(c.Message.data(), c.Out->getNullOffset(status, i)) == 0)
            blobs.emplace_back(i, Get<ISC_QUAD>(c.Message.data(), c.Out->getOffset(status, i)));
          else
            values[i] = ReadColumn(status, c.Out, i, c.Message.data(), c.Attachment, c.Transaction);
        }
        FRows.push_back(std::move(values));
        // Added even when empty, so that positions in Blobs and FRows keep matching.
        c.Blobs.push_back(std::move(blobs));
      }
    });
  } catch (...) {
    Close();
    throw;
  }
  FPeakRowsHeld = std::max(FPeakRowsHeld, FRows.size());
  // Closed on an empty portion and not as soon as the end is seen, because the last held rows may
  // still have BLOBs to read through this transaction. FForwardOnly stays set, so First still
  // refuses to go back.
  if (FRows.empty()) CloseCursor();
}

void TDbQuery::LoadBlob(const TDbField& field) {
  FConnection->F->CheckConnected();
  std::vector<std::pair<unsigned, ISC_QUAD>>& pending = FCursor->Blobs[FRow];
  // Found without a check for failure, because a field is marked pending only for columns in this
  // list.
  const auto at = std::find_if(pending.begin(), pending.end(), [&](const auto& b) { return b.first == field.FIndex; });
  TDbValue& slot = FRows[FRow][field.FIndex];
  Fb::Call([&](ThrowStatusWrapper* status) {
    std::string bytes = ReadBlob(status, FCursor->Attachment, FCursor->Transaction, at->second);
    if (FCursor->Out->getSubType(status, field.FIndex) == BlobSubTypeText) slot = std::move(bytes);
    else slot = TDbBlob{std::move(bytes)};
  });
  // The bytes now live in the held row. Removing the entry and the field's mark makes further
  // reads of this field use them instead of asking the engine again.
  pending.erase(at);
  field.FValue = &slot;
  field.FPending = nullptr;
}
