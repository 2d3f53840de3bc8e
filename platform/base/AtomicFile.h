#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Replaces `file` with `bytes` so that readers see either the old or the whole new content: the
// bytes go to a temporary file in the same folder, are flushed to disk and renamed over the old
// file. The replaced file's permissions are kept; a new file is readable by its owner only.
// The folder must exist. Returns the empty text on success, else the reason (the old file is then
// unchanged and no temporary file is left).
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);
