#pragma once

struct TStartupHooks;

// Wires the reports into the program: the report service over the printer system (PDF printer
// jobs in the user's "PDF" folder) as the process's report service, the default templates
// written to each database that lacks them once its version check has passed, and the report
// template pages registered for the settings window.
void InstallReports(TStartupHooks& hooks);
