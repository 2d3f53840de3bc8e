#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The weighing scale's item file on disk: delimited text (CSV, text, tab-separated ".xls") or a
// minimal XLSX workbook, one header line and one line per item.
//
// Every writer builds the whole file in memory and replaces the target through a temporary file
// in the same folder, so a failed write leaves an existing file as it was.

// A file could not be written; the message names the file and the reason.
class EWeightScaleFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

using TWeightScaleRows = std::vector<std::vector<std::string>>;

// Formats of the scale file: 1 ".xls" (TAB-separated text), 2 ".xlsx", 3 ".txt", 4 ".csv". Any
// other value reads as 4 in the two look-ups below.
enum TWeightScaleFormat : int { wsfXls = 1, wsfXlsx = 2, wsfTxt = 3, wsfCsv = 4 };

// ".xls", ".xlsx", ".txt" or ".csv".
std::string WeightScaleFileExtension(int format);
// The save dialog's filter ("CSV Files (*.csv)|*.csv").
std::string WeightScaleFileFilter(int format);

// A value of a delimited line: quotes doubled, and the value enclosed in quotes when it holds a
// quote, CR, LF or (when the separator is not empty) the separator.
std::string QuoteDelimitedField(std::string_view value, std::string_view separator);
// The header line and the rows, each line ending with CR LF, values joined by the separator.
std::string DelimitedText(const std::vector<std::string>& headers, const TWeightScaleRows& rows,
                          std::string_view separator);

// Column letters of a 1-based column number: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
std::string ColumnLetters(int column);
// Text as XML character data: the five markup characters as entities, and the control characters
// XML 1.0 cannot hold (below 0x20 except TAB, CR and LF) left out.
std::string XmlEscape(std::string_view text);
// The five parts of the workbook, by their names in the package, in package order.
std::vector<std::pair<std::string, std::string>> XlsxParts(const std::vector<std::string>& headers,
                                                          const TWeightScaleRows& rows);

// The writers. Throw EWeightScaleFileError when the file cannot be written; the folder must exist.
void WriteDelimitedFile(const std::filesystem::path& path, const std::vector<std::string>& headers,
                        const TWeightScaleRows& rows, std::string_view separator);
void WriteXlsxFile(const std::filesystem::path& path, const std::vector<std::string>& headers,
                   const TWeightScaleRows& rows);
// Creates the folder of the path with its parents, then writes the format: 1 TAB-separated,
// 2 XLSX, 3 and 4 with the separator. Any other format writes nothing.
void WriteWeightScaleFile(const std::filesystem::path& path, int format, std::string_view separator,
                          const std::vector<std::string>& headers, const TWeightScaleRows& rows);
