#pragma once

#include <filesystem>
#include <string>

// The media type of a file name by its extension (letter case ignored), from the system's table
// (/etc/mime.types, "type ext ext ..." lines); "application/octet-stream" when it has none.
std::string MimeTypeOfFile(const std::string& fileName);

// Reads the table from another file; for tests and hosts without the system table.
void LoadMimeTypes(const std::filesystem::path& file);
