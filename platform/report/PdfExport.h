#pragma once

#include "PreparedPages.h"

#include <string>

// Writes the pages as a PDF, each page in its own size. Returns the PDF's bytes; throws
// EReportError when there is no page or Qt cannot write.
std::string PreparedPagesToPdf(const TPreparedPages& pages, const std::string& title);
// The same into a file, replaced atomically.
void ExportPreparedPagesToPdf(const TPreparedPages& pages, const std::string& path, const std::string& title);
