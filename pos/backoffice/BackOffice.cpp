/*
 * Registers a factory that builds the weight-scale form for the mfStockItem slot if that slot has
 * none.
 */
#include "BackOffice.h"

#include "PrintWeightScale.fm.h"

#include <ModuleRegistry.h>

void InstallBackOffice(TStartupHooks&) {
  if (!ModuleFactory(TModuleForm::mfStockItem))
    RegisterModuleForm(TModuleForm::mfStockItem,
                       [](QWidget* owner, IMainWindow&) -> TBaseForm* { return new TfrmWeightScale(owner); });
}
