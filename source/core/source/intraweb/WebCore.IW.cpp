/*
 * Resets process-wide state in a fixed order: the hooks are emptied first, then the factory
 * catalogs are released, and the application factory is unregistered last.
 */
#include "WebCore.IW.h"

#include "App.IW.h"
#include "Common.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"
#include "Frame.Factory.IW.h"
#include "Lookup.IW.h"
#include "NavBar.IW.h"
#include "Profile.IW.h"

void UnloadWebCore() {
  ClearCommonHooks();
  CurrentFormController = nullptr;
  CurrentProfileProvider = nullptr;
  TIWFormFactory::ReleaseCatalog();
  TIWFrameFactory::ReleaseCatalog();
  TIWLookupPropFactory::ReleaseCatalog();
  TIWNavBarFactory::UnRegister();
  TIWAppFactory::UnRegister();
}
