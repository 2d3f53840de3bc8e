#pragma once
// Shared by the data-store tests: a private temporary folder, a TZ switch and isql-fb.

#include <IsqlSupport.h>
#include <TestSupport.h>
