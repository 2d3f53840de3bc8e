#pragma once

#include "PreparedPages.h"

#include <QDateTime>

class TReport;

// Lays a loaded template out over the report's enabled datasets: title, page headers and footers,
// data bands row by row with their detail bands and groups, summary; page breaks on sheet paper,
// one growing page on endless paper. Throws EReportError naming the template.
TPreparedPages LayoutReport(TReport& report, const QDateTime& reportTime);
