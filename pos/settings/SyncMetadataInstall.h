#pragma once

#include "SyncMetadata.h"

struct TStartupHooks;

// The synchronisation's services as the program fills them: the pairing dialog over the main
// window, the drives of the system's drive watcher, the installation's service settings, the
// program's busy window. The
// import's members (ImportPackage, ShowSyncError, the pending values, SyncTempFolder) are left for
// the caller.
TSyncMetadataServices ProgramSyncMetadataServices();

// Puts the synchronisation behind the main window's synchronisation button.
void InstallMetadataSync(TStartupHooks& hooks, TSyncMetadataServices services);
