#pragma once

#include "WeightScaleFile.h"

#include <POSModels.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDbQuery;
class TMemDataSet;

// The weighing scale's item file (its PLU list): one row per item unit whose barcode starts with
// the weight prefix, one column per active row of the field map. The options and the field map
// live in POS_REGISTRY ("weight.export*"); the scale switch and prefix are "weight.enable" and
// "weight.prefix". Everything here runs on the UI thread's shared connection; database errors
// (EDatabaseError) and file errors (EWeightScaleFileError) pass to the caller.

// The automatic export after a data import. Skipped (false, empty path, nothing written) when the
// scale is disabled ("weight.enable" is not "True" in any case) while a prefix other than "0" is
// set. Otherwise writes the stored options' file and gives its full path; true when at least one
// item row was written.
bool ExportWeightScaleItems(std::string& filePath);

// Options. The folder defaults to the user's Documents folder, the file name to
// "WeightScale_Export" with the format's extension, the separator (as stored, untrimmed) to ","
// when empty, the format to 4 (also for a stored value that is not 1 to 4).
TWeightScaleExportOptions LoadWeightScaleExportOptions();
// Stores the file name part of the path (with its extension), the separator (also when empty)
// and the format; the folder is left alone.
void SaveWeightScaleExportOptions(const std::string& filePath, const std::string& separator, int format);
std::string DefaultWeightScaleExportFolder();
// The trimmed "weight.prefix"; empty when there is no row.
std::string GetWeightPrefix();
// What follows the last "/" or "\" (stored names may come from another system).
std::string FileNamePart(std::string_view path);
// The name with its extension replaced by (or, without one, given) `extension`.
std::string ChangeFileExtension(std::string_view name, std::string_view extension);

// Field map. The stored form is a compact JSON array of {"key","active","map"} objects in column
// order; custom values are not stored and read back as "0".
std::vector<TExportFieldRow> DefaultExportFieldRows();
std::vector<TExportFieldRow> LoadExportFieldRows();
void SaveExportFieldRows(const std::vector<TExportFieldRow>& rows);
std::string ExportFieldRowsToJson(const std::vector<TExportFieldRow>& rows);
// The stored text as rows; the default map for anything unusable (not JSON, not a non-empty array,
// an element that is not an object, no active row).
std::vector<TExportFieldRow> ExportFieldRowsFromJson(std::string_view json);
std::vector<TExportFieldRow> ActiveExportFieldRows(const std::vector<TExportFieldRow>& rows);
// The file's header: the caption of each active row's scale field, else its key.
std::vector<std::string> ExportFieldHeaders(const std::vector<TExportFieldRow>& rows);

// The item units with their barcodes (a unit without one has its item code as barcode) whose
// barcode starts with the weight prefix, ordered by item code, unit and barcode so that the hot
// key numbers repeat between exports of the same data. Columns CODE, NAME, REMARK1, REMARK2, UOM,
// RATE, REFPRICE, BARCODE. Not opened; the parameter PREFIX is bound.
std::unique_ptr<TDbQuery> OpenWeightScaleItemQuery();

// The scale's item code: the barcode without the prefix it starts with, cut to 5 characters.
std::string WeightScaleItemCode(std::string_view barcode, std::string_view prefix);

// One file row for the query's current row (`recNo` from 1) and the active rows; the item code is
// the barcode, shortened by WeightScaleItemCode when `shortenCode`.
std::vector<std::string> BuildExportRowValues(const TDbQuery& query, int recNo,
                                              const std::vector<TExportFieldRow>& activeRows,
                                              const std::string& prefix, bool shortenCode);

// Preview of the file: the dataset gets one text field per active row (EXPORT_0, EXPORT_1, ...)
// and, when the query is open, one record per item row with the full barcode as item code.
void FillExportPreview(TDbQuery& source, TMemDataSet& preview, const std::vector<TExportFieldRow>& rows);

// Write the file from the preview (as edited; every record, item codes shortened) or from the
// query. Return the item rows written; 0, writing nothing, for no rows, no active field or (the
// preview) fewer fields than active rows.
int ExportItemsFromPreview(TMemDataSet* preview, const std::filesystem::path& path, int format,
                           const std::string& separator, const std::vector<TExportFieldRow>& rows);
int ExportItemsFromQuery(TDbQuery& query, const std::filesystem::path& path, int format, const std::string& separator,
                         const std::vector<TExportFieldRow>& rows);
