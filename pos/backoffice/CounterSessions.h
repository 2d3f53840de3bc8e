#pragma once

#include <functional>

struct TStartupHooks;

// Plugs the counter sessions into the program: the main menu's counter opening and its
// confirmation, and the workflow's windows (cash in and out, close, counter closed with undo and
// automatic posting, busy window, held bills, the posting window) and the counter management
// module. `resendPendingEInvoices` runs on the UI thread
// before every automatic posting. The checkout's cash in/out action calls ShowCashInOut
// (CounterObserver.h).
void InstallCounterSessions(TStartupHooks& hooks, std::function<void()> resendPendingEInvoices);
