#pragma once

#include <string>

struct TReportType;

// The program's own template of each report kind, shipped inside the program under the kind's
// default template name. Data packages bring the shop's real templates; these keep every kind
// printable until then, and after a package that brings none for a kind.

// The template text of the kind's default template (a resource of type POS_TEMPLATE).
std::string DefaultTemplateContent(const TReportType& type);
// The fixed GUID of the kind's default template, the same in every database.
std::string DefaultTemplateGuid(const TReportType& type);
// Writes every default template whose name the store does not hold, with its own GUID and no
// printer (the default printer); a template of that name already there, whatever its content, is
// left alone. Returns how many were written. Database errors are not caught.
int SeedDefaultTemplates();
