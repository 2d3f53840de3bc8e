/*
 * Connects the report parts to the program at start-up: it sets the service, supplies the portal
 * address and wraps the database version check.
 */
#include "ReportsInstall.h"

#include "DefaultTemplates.h"
#include "POS.EIVRequest.API.h"
#include "ReportQueryBuilder.h"
#include "ReportDesignerSetting.fm.h"
#include "ReportRunner.h"
#include "ReportService.h"

#include <AppConfig.h>
#include <CupsSpooler.h>
#include <DatabaseUpgrade.h>
#include <Kassora.Startup.h>

#include <memory>

void InstallReports(TStartupHooks& hooks) {
  // Static because the service keeps a reference to it after this function returns.
  static TCupsSpooler spooler(GetAppDataFolder() + "/PDF");
  SetReportService(std::make_shared<TReportService>(spooler, DefaultReportRunnerServices()));

  // Receipts link to the request portal of the environment the stored access token names.
  SetEIVRequestPortalAddress([]() -> std::optional<std::string> {
    // ConfigureEnv runs before the address is read; without an environment the receipt gets no
    // portal address.
    TEIVRequestPOSAPI& portal = TEIVRequestPOSAPI::Default();
    if (portal.ConfigureEnv() == esNone) return std::nullopt;
    return portal.RequestPortal();
  });

  // The earlier hook is copied first and called from the new one. Calling
  // hooks.CheckDatabaseVersion inside the lambda would call the lambda itself without end.
  auto checkVersion = hooks.CheckDatabaseVersion;
  hooks.CheckDatabaseVersion = [checkVersion] {
    const bool usable = checkVersion ? checkVersion() : CheckDatabaseVersion();
    if (usable) SeedDefaultTemplates();
    return usable;
  };
  RegisterReportDesignerSetting();
}
