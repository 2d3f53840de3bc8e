#pragma once

struct TStartupHooks;

// Wires the e-invoice requests into the program: the main window's pending-request indicator, its
// status handler and its resend with progress go to the request service.
void InstallEInvoiceRequests(TStartupHooks& hooks);
