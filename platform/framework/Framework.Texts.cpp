/*
 * Looks up user-visible texts by id. Text asks the installed table if there is one and otherwise
 * falls back to the built-in English entry, while TextIdName reads the built-in entries alone. The
 * installed table is shared by all threads and guarded by a lock; the entries are constant and
 * need none.
 */
#include "Framework.Texts.h"

#include <mutex>

namespace Framework {
namespace {

struct TEntry {
  TTextId Id;
  const char* Name;
  const char* English;
};

// Searched by Id, so the order of the rows does not matter, but an id without a row ends up at the
// fallback entry. A text may hold a placeholder such as %s, which is returned as it stands for the
// caller to fill in.
const TEntry Entries[] = {
    {TTextId::APISecretKeyExpired, "APISecretKeyExpired", "The API secret key has expired."},
    {TTextId::Attachments, "Attachments", "Attachments"},
    {TTextId::CopyLink, "CopyLink", "Copy link"},
    {TTextId::DeleteAttachment, "DeleteAttachment", "Delete this attachment?"},
    {TTextId::DeleteRecord, "DeleteRecord", "Delete this record?"},
    {TTextId::DeletesAreNotAllowed, "DeletesAreNotAllowed", "You are not allowed to delete records."},
    {TTextId::DoYouWantToSetTheCurrentRecordAsDefault, "DoYouWantToSetTheCurrentRecordAsDefault",
     "Do you want to set the current record as the default?"},
    {TTextId::EmailSentNonSecure, "EmailSentNonSecure", "The e-mail was sent without encryption."},
    {TTextId::EmailSentSecure, "EmailSentSecure", "The e-mail was sent over an encrypted connection."},
    {TTextId::HttpMethodNotSupported, "HttpMethodNotSupported", "This request method is not supported."},
    {TTextId::ImageNotSupported, "ImageNotSupported",
     "Only pictures in PNG, JPEG, GIF, BMP, TIFF or ICO format can be used."},
    {TTextId::InsertsAreNotAllowed, "InsertsAreNotAllowed", "You are not allowed to add records."},
    {TTextId::InvalidAuthorizationHeader, "InvalidAuthorizationHeader", "The authorization header is not valid."},
    {TTextId::InvalidSignature, "InvalidSignature", "The request signature is not valid."},
    {TTextId::LinkCopiedToClipboard, "LinkCopiedToClipboard", "The link was copied to the clipboard."},
    {TTextId::LogonUnknownUser, "LogonUnknownUser", "Unknown user."},
    {TTextId::LogonUserInactive, "LogonUserInactive", "This user is not active."},
    {TTextId::ModificationsAreNotAllowed, "ModificationsAreNotAllowed", "You are not allowed to change records."},
    {TTextId::NoRecordFound, "NoRecordFound", "No record found."},
    {TTextId::NoReportFound, "NoReportFound", "No report found."},
    {TTextId::NotFound, "NotFound", "Not found"},
    {TTextId::NoSession, "NoSession", "There is no application session on this thread."},
    {TTextId::PrintAction_Print, "PrintAction_Print", "print"},
    {TTextId::ReqeustHasExpired, "ReqeustHasExpired", "The request has expired."},
    {TTextId::SearchAccessRight, "SearchAccessRight", "Search access rights"},
    {TTextId::ThisIsDefaultRecord, "ThisIsDefaultRecord", "This is the default record."},
    {TTextId::User, "User", "User"},
    {TTextId::UserAccessRight, "UserAccessRight", "User access rights"},
    {TTextId::WebAuthnInvalidAttestationObject, "WebAuthnInvalidAttestationObject",
     "The passkey attestation is not valid."},
    {TTextId::WebAuthnInvalidClientDataJson, "WebAuthnInvalidClientDataJson", "The passkey client data is not valid."},
    {TTextId::WebAuthnInvalidCredential, "WebAuthnInvalidCredential", "The passkey is not valid."},
    {TTextId::WebAuthnUnauthorized, "WebAuthnUnauthorized", "Unauthorized."},
    {TTextId::WebAuthnUnknownECDSAAlgorithm, "WebAuthnUnknownECDSAAlgorithm",
     "The passkey uses an unknown ECDSA algorithm."},
    {TTextId::WebAuthnUnknownRSAAlgorithm, "WebAuthnUnknownRSAAlgorithm", "The passkey uses an unknown RSA algorithm."},
    {TTextId::YouDoNotHaverPermissionToReport, "YouDoNotHaverPermissionToReport",
     "You do not have permission to %s this report."},
};

const TEntry& EntryOf(TTextId id) {
  for (const TEntry& entry : Entries)
    if (entry.Id == id) return entry;
  // Built at the first id that has no row and shared by later ones, so its Id may differ from the
  // one asked for. The callers here read only Name and English.
  static const TEntry Unknown{id, "", ""};
  return Unknown;
}

// Guards the pointer below, not the table it points to; a table's Text can run on several threads
// at once and must allow for that.
std::mutex TableLock;
std::shared_ptr<const ITextTable> Table;

}  // namespace

const char* TextIdName(TTextId id) { return EntryOf(id).Name; }

std::string Text(TTextId id) {
  std::shared_ptr<const ITextTable> table;
  {
    std::lock_guard lock(TableLock);
    // The copy keeps the table alive if SetTextTable replaces it meanwhile. The lock is released
    // before the table is called, so a slow lookup does not hold up other threads, and a table may
    // itself call this function without locking twice.
    table = Table;
  }
  return table ? table->Text(id) : std::string(EntryOf(id).English);
}

// Null brings back the built-in English texts. A replaced table that nobody else holds is
// destroyed here under the lock, so its destructor must not ask for a text.
void SetTextTable(std::shared_ptr<const ITextTable> table) {
  std::lock_guard lock(TableLock);
  Table = std::move(table);
}

}  // namespace Framework
