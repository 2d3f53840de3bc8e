#pragma once

struct TStartupHooks;

// Wires the reports into the program: the report service over the printer system (PDF printer
// jobs in the user's "PDF" folder) as the process's report service, receipts' request links from
// the e-invoice portal client, the default templates written to each database that lacks them
// once its version check has passed, and the report template page registered for the settings
// window.
void InstallReports(TStartupHooks& hooks);
