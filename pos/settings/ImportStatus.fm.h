#pragma once

#include <string>

// The "Import Status" box after a data package import: "Import Completed Successfully!", the
// information icon, one OK button (Escape closes it too) and the counters as details behind
// "Show Details", collapsed. Returns when the user closes it. UI thread only.
void ShowImportStatusBox(const std::string& details);
