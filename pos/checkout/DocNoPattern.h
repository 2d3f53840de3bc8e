#pragma once

#include <DateTime.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Document-number patterns such as "T01-{@yymmdd}/%.5d": literal text, at most one date token
// "{@" + letters + "}" and exactly one number field "%" [-] [width] [. digits] "d". Our own small
// formatter expands them; a stored pattern never reaches a printf-style function.
//
// Date-token letters: "yy" two-digit year, "yyyy" four-digit year, "mm" month (minutes right after
// an hour), "dd" day, "hh" 24-hour hour, "nn" minutes, "ss" seconds; doubled letters give two
// digits with a leading zero, a single letter no padding. Letters are case-insensitive.

// A pattern outside that grammar: a "%" that starts no number field, a second number field or
// date token, a missing number field, or an unknown date letter.
class EDocNoPatternError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The document number of APattern for AMoment (local) and the running number ANumber: the number
// has at least the precision's digits (zero-padded) and more when it is larger. An empty pattern
// gives "" (no numbering set up). Throws EDocNoPatternError.
std::string FormatDocNo(std::string_view APattern, TDateTime AMoment, std::int64_t ANumber);

// Throws std::runtime_error when the terminal code holds "%", "{" or "}", which would change the
// meaning of the pattern it becomes the head of.
void CheckDocNoTerminalCode(std::string_view ATerminalCode);
