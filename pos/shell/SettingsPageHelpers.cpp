/*
 * Holds the logic of the settings pages that needs no widgets. An edit updates a record and a
 * dirty count owned by the caller, and the close question later reads the same records' flags.
 * Shortcut texts are checked for their form and, separately, for clashes, either in open datasets
 * or by query. Page factories sit in one map for the whole process and are found by class name.
 */
#include "SettingsPageHelpers.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <ShortCut.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <map>

void TrackSettingChange(std::string_view name, const std::string& newValue, std::vector<TSettingsRecord>& records,
                        int& dirtyCount, const TSettingValueEvent& handler) {
  for (TSettingsRecord& record : records) {
    if (record.Name != name) continue;
    const bool wasDirty = record.IsDirty;
    record.NewValue = newValue;
    record.IsDirty = record.NewValue != record.OldValue;
    // Only a change of state moves the count: editing A to B adds 1, B to C adds nothing, and back
    // to A takes 1 off. The caller's count must therefore start equal to the number of dirty
    // records.
    if (record.IsDirty != wasDirty) dirtyCount += record.IsDirty ? 1 : -1;
    break;
  }
  if (handler) handler(dirtyCount != 0);
}

bool ConfirmDiscardSettingChanges(const std::vector<TSettingsRecord>* records) {
  if (!records) return true;
  for (const TSettingsRecord& record : *records) {
    if (!record.IsDirty) continue;
    const int answer = PosMessageDlg("There are unsaved changes. Discard changes and exit?", mtWarning, mbYes | mbNo);
    // The first dirty record settles the result, so the question comes up once at most; any answer
    // but Yes or OK keeps the page open.
    return answer == mrYes || answer == mrOk;
  }
  return true;
}

bool HasSystemSettingsRight() { return CheckAccessRight(RightId::SystemSettings); }

bool IsAllowedShortcutKey(std::string_view text) {
  if (text.empty()) return true;
  const std::string upper = UpperAsciiText(text);
  for (int n = 1; n <= 12; ++n)
    if (upper == "F" + std::to_string(n)) return true;
  // This is a substring match, so "Ctrl+P" and "Alt+F4" pass; whether the text can be read as a
  // key is left to IsValidShortcutText.
  return upper.find("CTRL") != std::string::npos || upper.find("ALT") != std::string::npos;
}

bool IsValidShortcutText(std::string_view text) {
  const std::string key = TrimText(UpperAsciiText(text));
  return key.empty() || !TextToShortCut(key).IsEmpty();
}

namespace {

// Looks through the rows in memory, leaving out the one being edited, and stops at the first row
// with the same shortcut. Null or closed datasets and those without a SHORTCUTKEY column cannot
// clash and are passed over.
bool TakenInTables(std::string_view shortcut, const std::vector<const TMemDataSet*>& tables, std::int64_t buttonKey,
                   const std::string& paymentCode) {
  for (const TMemDataSet* table : tables) {
    if (!table || !table->Active()) continue;
    const int shortcutField = table->FieldIndex("SHORTCUTKEY");
    if (shortcutField < 0) continue;
    // Either index may be negative when the column is absent; the matching exclusion below is then
    // not applied to this table.
    const int codeField = table->FieldIndex("CODE");
    const int keyField = table->FieldIndex("AUTOKEY");
    for (int i = 0; i < table->RecordCount(); ++i) {
      const TRecord row = table->Row(i);
      // The edited row must not clash with itself. With a payment code and a CODE column the row
      // of that code is skipped; otherwise, when button 12 is edited, the row whose AUTOKEY is 12
      // is skipped. A null AUTOKEY is not taken for the edited row.
      if (!paymentCode.empty() && codeField >= 0) {
        if (ValueAsString(row.Value(codeField)) == paymentCode) continue;
      } else if (buttonKey != -1 && keyField >= 0) {
        if (!IsNullValue(row.Value(keyField)) && ValueAsLargeInt(row.Value(keyField)) == buttonKey) continue;
      }
      if (SameTextAscii(ValueAsString(row.Value(shortcutField)), shortcut)) return true;
    }
  }
  return false;
}

// The callback fills in the parameters after the text is set and before the query opens; the
// result tells whether at least one row came back.
bool AnyRow(const std::string& sql, const std::function<void(TDbQuery&)>& bind) {
  const auto query = NewQuery();
  query->SetSQL(sql);
  bind(*query);
  query->Open();
  return !query->Eof();
}

bool TakenInDatabase(std::string_view shortcut, std::int64_t buttonKey, const std::string& paymentCode) {
  const std::string key(shortcut);
  // For a payment method, a button with the same key is a clash, and so is another method's
  // binding; the method's own code is excluded. The second query runs only if the first finds
  // nothing.
  if (buttonKey == -1) {
    return AnyRow("SELECT FIRST 1 1 AS X FROM " + TDBTable::POS_BUTTONS + " WHERE LOWER(SHORTCUTKEY) = LOWER(:KEY)",
                  [&](TDbQuery& q) { q.ParamByName("KEY").SetString(key); }) ||
           AnyRow("SELECT FIRST 1 1 AS X FROM " + TDBTable::PM_METHOD_BINDS + " B WHERE LOWER(B.SHORTCUTKEY) = LOWER(:KEY)"
                  " AND B.CODE <> :CODE AND EXISTS (SELECT 1 FROM " + TDBTable::POS_PMMETHOD + " M WHERE M.CODE = B.CODE)",
                  [&](TDbQuery& q) {
                    q.ParamByName("KEY").SetString(key);
                    q.ParamByName("CODE").SetString(paymentCode);
                  });
  }
  // For a button, its own AUTOKEY is excluded, and a payment binding with the same key counts
  // without asking whether its method still exists.
  return AnyRow("SELECT FIRST 1 1 AS X FROM " + TDBTable::POS_BUTTONS +
                    " WHERE AUTOKEY <> :AUTOKEY AND LOWER(SHORTCUTKEY) = LOWER(:KEY)",
                [&](TDbQuery& q) {
                  q.ParamByName("AUTOKEY").SetInt64(buttonKey);
                  q.ParamByName("KEY").SetString(key);
                }) ||
         AnyRow("SELECT FIRST 1 1 AS X FROM " + TDBTable::PM_METHOD_BINDS + " WHERE LOWER(SHORTCUTKEY) = LOWER(:KEY)",
                [&](TDbQuery& q) { q.ParamByName("KEY").SetString(key); });
}

// The map is created on the first call, so a page can register from a static initialiser in
// another file whatever the order of initialisation.
std::map<std::string, TSettingPageFactory>& PageClasses() {
  static std::map<std::string, TSettingPageFactory> classes;
  return classes;
}

}  // namespace

bool IsShortcutKeyTaken(std::string_view shortcut, const std::vector<const TMemDataSet*>* openTables,
                        std::int64_t buttonKey, const std::string& paymentCode) {
  // Rows without a shortcut must not stop another row from clearing its own.
  if (TrimText(shortcut).empty()) return false;
  // A list that is given decides alone, even an empty one; the database is not asked as well.
  if (openTables) return TakenInTables(shortcut, *openTables, buttonKey, paymentCode);
  return TakenInDatabase(shortcut, buttonKey, paymentCode);
}

bool RegisterClassIfMissing(const std::string& className, TSettingPageFactory factory) {
  // An existing entry is left untouched, so the first registration of a name wins.
  return PageClasses().try_emplace(className, std::move(factory)).second;
}

TSettingPageFactory FindRegisteredClass(const std::string& className) {
  const auto it = PageClasses().find(className);
  return it == PageClasses().end() ? TSettingPageFactory{} : it->second;
}
