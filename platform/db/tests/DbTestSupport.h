#pragma once
// Shared by the database tests.

#include <TestSupport.h>
