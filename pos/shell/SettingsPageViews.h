#pragma once

#include "SettingsPageHelpers.h"

#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;

// The widget side of the settings-page routines.

// Whether `control` is a setting editor (text and number boxes, combo boxes, tick boxes and
// option buttons); buttons, labels and panels are not.
bool IsSettingEditor(const QObject* control);

// Change event of a page's editor: nothing at all unless `control` is an editor; otherwise the
// record named like the control (its objectName) takes the value from `valueOf`, and the handler
// hears whether anything is dirty (see TrackSettingChange in SettingsPageHelpers.h).
void TrackSettingChange(QObject* control, std::vector<TSettingsRecord>& records, int& dirtyCount,
                        const TSettingValueEvent& handler, const std::function<std::string(QObject*)>& valueOf);

// The page's close button: asks before unsaved changes are lost; then, when the page sits inside
// a panel (the settings window's page host), sends that panel to the back and frees the page
// once its current event is done. True when the page was released.
bool CloseSettingPage(QWidget* page, const std::vector<TSettingsRecord>* records);
