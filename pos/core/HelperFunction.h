#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DateTime.h"
#include "DbQuery.h"

class TField;

// Database helpers shared by every data class.

// A fresh query on the shared connection (dmFirebird); the caller owns it.
std::unique_ptr<TDbQuery> NewQuery();

// NULL when the field is missing (null pointer) or null; otherwise the field's value with its type.
void SetParamFromField(TDbParam& param, const TDbField* field);
// The same for a field of an in-memory dataset (a cart line, for instance).
void SetParamFromField(TDbParam& param, const TField* field);
// NULL when AValue trimmed of surrounding white space is empty; otherwise AValue as it stands.
void SetParamStringOrNull(const std::string& value, TDbParam& param);

// The text of the program's resource of that name and type (any letter case), UTF-8 without a
// byte-order mark, with its lines joined by CR LF and a final line break. Throws EResNotFound when there is no such resource.
std::string LoadResourceText(std::string_view name, std::string_view type);

// The newest table time stamp (14 digits) among the tables of the database file ADBPath, whether
// or not it is the open one; "" when the file does not exist or holds no versioned table. Opens
// its own connection with the shared connection's parameters. Engine errors propagate.
std::string GetLatestVersionFromDB(const std::string& dbPath);

// The plain text of a field holding rich text (RichTextToPlainText); "" when the field is null.
std::string RichTextToPlainText(const TDbField& field);

// "yyyymmddhhnnss" as a date and time (milliseconds 0). Throws EConvertError for a text that is
// not such a moment.
TDateTime TimestampToDateTime(std::string_view timestamp);
