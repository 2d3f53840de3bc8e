#pragma once

#include <memory>
#include <string>

namespace Framework {

// The named texts of the web application and its API. Messages are looked up by id so that a
// deployment can give its own wording (SetTextTable); the built-in table is English.
enum class TTextId {
  APISecretKeyExpired,
  Attachments,
  CopyLink,
  DeleteAttachment,
  DeleteRecord,
  DeletesAreNotAllowed,
  DoYouWantToSetTheCurrentRecordAsDefault,
  EmailSentNonSecure,
  EmailSentSecure,
  HttpMethodNotSupported,
  ImageNotSupported,
  InsertsAreNotAllowed,
  InvalidAuthorizationHeader,
  InvalidSignature,
  LinkCopiedToClipboard,
  LogonUnknownUser,
  LogonUserInactive,
  ModificationsAreNotAllowed,
  NoRecordFound,
  NoReportFound,
  NotFound,
  NoSession,
  PrintAction_Print,
  ReqeustHasExpired,
  SearchAccessRight,
  ThisIsDefaultRecord,
  User,
  UserAccessRight,
  WebAuthnInvalidAttestationObject,
  WebAuthnInvalidClientDataJson,
  WebAuthnInvalidCredential,
  WebAuthnUnauthorized,
  WebAuthnUnknownECDSAAlgorithm,
  WebAuthnUnknownRSAAlgorithm,
  YouDoNotHaverPermissionToReport,
};

// The id as it is spelt above ("NotFound").
const char* TextIdName(TTextId id);

class ITextTable {
public:
  virtual ~ITextTable() = default;
  virtual std::string Text(TTextId id) const = 0;
};

// The wording of a named text in the current table.
std::string Text(TTextId id);

// Replaces the table for the whole process; nullptr goes back to the built-in English one. Meant
// for start-up and tests: callers already holding a text keep it.
void SetTextTable(std::shared_ptr<const ITextTable> table);

}  // namespace Framework
