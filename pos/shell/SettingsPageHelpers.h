#pragma once

#include <POSModels.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TMemDataSet;

// Routines the settings pages share: which settings changed, the "System Settings" guard, the
// checks of the checkout buttons' and payment methods' keyboard shortcuts, and the lookup of page
// classes by name. The widget side (change events, closing a page) is in SettingsPageViews.h.

// Tells a page whether any of its settings is dirty.
using TSettingValueEvent = std::function<void(bool anyDirty)>;

// A setting's editor `name` changed to `newValue`: the first record of that name takes the value,
// becomes dirty when it differs from its loaded value (exactly) and clean when it is the same
// again; `dirtyCount` follows. The handler then hears whether anything is dirty, also when no
// record has that name.
void TrackSettingChange(std::string_view name, const std::string& newValue, std::vector<TSettingsRecord>& records,
                        int& dirtyCount, const TSettingValueEvent& handler);

// Whether a page may close: with a dirty record, asks once "There are unsaved changes. Discard
// changes and exit?" (Yes/No). True for no records, nothing dirty, or Yes.
bool ConfirmDiscardSettingChanges(const std::vector<TSettingsRecord>* records);

// True when the signed-in user holds "System Settings"; otherwise a supervisor may allow it on
// the spot. False when that is cancelled.
bool HasSystemSettingsRight();

// The empty text, F1 to F12 (any letter case), or any text holding "Ctrl" or "Alt".
bool IsAllowedShortcutKey(std::string_view text);
// The empty text, or a text the shortcut parser reads as a key (after trimming, upper-cased).
bool IsValidShortcutText(std::string_view text);

// Whether another checkout button or payment method already uses `shortcut` (any letter case).
// `buttonKey` is the AUTOKEY of the button being edited, or -1 when a payment method
// (`paymentCode`) is edited. With `openTables` the rows of those datasets are searched (cursors
// stay where they are), else the database: a payment method's binding counts only while the
// method exists in POS_PMMETHOD, unless a button is being edited. The empty text is never taken.
// Database errors propagate.
bool IsShortcutKeyTaken(std::string_view shortcut, const std::vector<const TMemDataSet*>* openTables,
                        std::int64_t buttonKey, const std::string& paymentCode);

// Settings pages by class name: the settings window creates a page from its name.
using TSettingPageFactory = std::function<QWidget*(QWidget* owner)>;
// Registers the factory unless one of that name exists; true when it was registered.
bool RegisterClassIfMissing(const std::string& className, TSettingPageFactory factory);
// The factory of that name, or an empty one.
TSettingPageFactory FindRegisteredClass(const std::string& className);
