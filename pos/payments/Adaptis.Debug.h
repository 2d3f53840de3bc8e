#pragma once

#include <optional>
#include <string>
#include <string_view>

// Describes raw Adaptis frames as indented JSON for the developer log, so that a technician can
// follow the conversation with the terminal. Reads only the text it is given and never throws:
// every problem becomes an "error" member of the description.

// The description of a frame given as hex text: `input` for one sent to the terminal
// ("rawInput", "control"/"ackRequired"), else one received ("rawOutput", "status").
std::string DescribeAdaptisFrame(std::string_view hex, bool input);
// "[Adaptis] Raw input:" (or "Raw output:"), CR LF and the description, as one developer-log event.
void LogAdaptisRawInput(std::string_view hex);
void LogAdaptisRawOutput(std::string_view hex);

// Hex text as the terminal's HTTP endpoint and the log take it: trimmed, CR, LF and blanks removed,
// one pair of surrounding double quotes dropped.
std::string CleanAdaptisHex(std::string_view text);
// The bytes of an even-length hex text (either letter case); nothing when a pair is not hex.
std::optional<std::string> AdaptisHexBytes(std::string_view hex);
