#pragma once

struct TStartupHooks;

// Plugs the back-office tools into the main window: the weight-scale export page takes the stock
// module's slot while no stock window of its own is registered there.
void InstallBackOffice(TStartupHooks& hooks);
