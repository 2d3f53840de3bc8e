/*
 * Checks that InstallReports sets the report service and wraps the CheckDatabaseVersion hook
 * already in place, so the default templates appear once that check returns true and not while it
 * returns false.
 */
#include "PostingTestSupport.h"

#include <Kassora.Startup.h>
#include <ReportServiceInterface.h>
#include <ReportTypes.h>
#include <ReportsInstall.h>
#include <dmReport.h>

#include <gtest/gtest.h>

namespace {

using ReportsInstallTest = TPostingDbTest;

TEST_F(ReportsInstallTest, SetsTheServiceAndSeedsTemplatesOnlyIntoUsableDatabases) {
  bool usable = false;
  TStartupHooks hooks;
  hooks.CheckDatabaseVersion = [&] { return usable; };
  InstallReports(hooks);
  EXPECT_NO_THROW(ReportService());

  EXPECT_FALSE(hooks.CheckDatabaseVersion());
  EXPECT_FALSE(TdmReport::TemplateExists(ReportTypes[0].DefaultTemplate));
  usable = true;
  EXPECT_TRUE(hooks.CheckDatabaseVersion());
  for (const TReportType& type : ReportTypes) EXPECT_TRUE(TdmReport::TemplateExists(type.DefaultTemplate)) << type.DisplayName;
  // The service outlives the hooks, so the test clears it before it ends.
  SetReportService(nullptr);
  EXPECT_THROW(ReportService(), std::logic_error);
}

}  // namespace
