#pragma once

#include <span>

#include "DataBinding.h"

// The generated binding modules and their classes, for code that walks the whole model.
namespace UBLRegistry {

struct TModuleInfo {
  const char* Name;  // unit name, e.g. "UBL_Invoice_2_1"
  const DataBinding::TClassInfo* const* Classes;
  int ClassCount;
  int GlobalElementCount;  // root-function triples Get/Load/New
};

std::span<const TModuleInfo> Modules();

}  // namespace UBLRegistry
