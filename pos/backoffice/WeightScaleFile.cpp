/*
 * Turns a header and rows of text into the bytes of a delimited file or a zipped workbook and
 * writes them to a path. WriteWeightScaleFile picks the format and makes the folder; text then
 * goes through DelimitedText, a workbook through XlsxParts and ZipInMemory, and both end in
 * Replace. The functions keep no state between calls. A folder that cannot be made, a failed zip
 * step and a failed write all reach the caller as EWeightScaleFileError.
 */
#include "WeightScaleFile.h"

#include <AtomicFile.h>

#include <zip.h>

#include <memory>
#include <system_error>

namespace {

// Goes in front of the workbook's XML parts only; the delimited files are written without it.
const char* const Bom = "\xEF\xBB\xBF";
const char* const XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const char* const PackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const SheetNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const DocumentRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// XML allows nothing before the declaration except the byte order mark, so the order here is fixed
// and a body must not bring a declaration of its own.
std::string XmlPart(const std::string& body) { return std::string(Bom) + XmlDeclaration + body; }

// The text sits in the cell itself (inlineStr), so the package needs no shared string table. Every
// value is typed as text, which keeps the leading zeros of a code such as 00123, and xml:space
// keeps blanks at either end.
std::string Cell(int column, int row, std::string_view value) {
  return "<c r=\"" + ColumnLetters(column) + std::to_string(row) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
         XmlEscape(value) + "</t></is></c>";
}

// The row number and the column passed to Cell count from 1, because ColumnLetters gives no
// letters for 0 and the cell reference would be incomplete.
std::string Row(int row, const std::vector<std::string>& values) {
  std::string xml = "<row r=\"" + std::to_string(row) + "\">";
  for (std::size_t i = 0; i < values.size(); ++i) xml += Cell(int(i) + 1, row, values[i]);
  return xml + "</row>";
}

std::string SheetXml(const std::vector<std::string>& headers, const TWeightScaleRows& rows) {
  // The dimension spans the header plus the data: 3 headers and 10 rows give A1:C11. Its width
  // comes from the headers alone, so there must be at least one and the rows should not be longer.
  std::string xml = std::string("<worksheet xmlns=\"") + SheetNamespace + "\"><dimension ref=\"A1:" +
                    ColumnLetters(int(headers.size())) + std::to_string(rows.size() + 1) + "\"/><sheetData>";
  xml += Row(1, headers);
  // The header took sheet row 1, so data row 0 lands on row 2.
  for (std::size_t i = 0; i < rows.size(); ++i) xml += Row(int(i) + 2, rows[i]);
  return XmlPart(xml + "</sheetData></worksheet>");
}

void Replace(const std::filesystem::path& path, std::string_view bytes) {
  // The helper reports failure by returning a text, empty on success; it becomes an exception here
  // so that no writer has to check a result.
  const std::string error = WriteFileAtomically(path, bytes);
  if (!error.empty()) throw EWeightScaleFileError("Cannot write " + path.string() + ": " + error);
}

struct TZipSourceFree {
  // Sources are reference counted, so this gives up one reference, and the memory goes with the
  // last one.
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using TZipSource = std::unique_ptr<zip_source_t, TZipSourceFree>;

[[noreturn]] void ZipFailed(const std::filesystem::path& path, zip_error_t* error) {
  // The reason is copied before the throw because its text belongs to the error object, which may
  // itself belong to a source that is freed while the stack unwinds.
  const std::string reason = zip_error_strerror(error);
  throw EWeightScaleFileError("Cannot write " + path.string() + ": " + reason);
}

// The package as bytes, each part compressed with Deflate, in the order given.
std::string ZipInMemory(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  // An empty source that grows as needed; libzip writes the finished archive into it when the
  // archive is closed.
  TZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) ZipFailed(path, &error);
  // ZIP_TRUNCATE starts a new archive instead of reading the buffer as an existing one. The
  // archive takes the source over only when the open succeeds, so on failure the smart pointer
  // still holds the sole reference.
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (!archive) ZipFailed(path, &error);
  zip_source_keep(buffer.get());  // the archive's close would otherwise free it
  for (const auto& [name, content] : parts) {
    // The last argument 0 leaves the bytes owned by `parts`. They are read only when the archive
    // is closed, so `parts` must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    // zip_file_add takes the data source over only on success; after a failure it must be freed
    // here, if it was created at all.
    if (index < 0) {
      if (data) zip_source_free(data);
      // The codes are copied out first, since zip_discard destroys the archive together with its
      // error.
      zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
      zip_discard(archive);
      ZipFailed(path, &error);
    }
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
  }
  // Compressing and writing happen in this call. When it fails the archive stays open, so it has
  // to be discarded by hand.
  if (zip_close(archive) != 0) {
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    ZipFailed(path, &error);
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is known only now, after the close, and the string is allocated to match it exactly.
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) ZipFailed(path, zip_source_error(buffer.get()));
  std::string bytes(std::size_t(stat.size), '\0');
  const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), bytes.size());
  zip_source_close(buffer.get());
  // A short read counts as a failure, so an incomplete package never gets as far as Replace.
  if (read < 0 || zip_uint64_t(read) != stat.size) ZipFailed(path, zip_source_error(buffer.get()));
  return bytes;
}

}  // namespace

std::string WeightScaleFileExtension(int format) {
  switch (format) {
    case wsfXls: return ".xls";
    case wsfXlsx: return ".xlsx";
    case wsfTxt: return ".txt";
    default: return ".csv";
  }
}

std::string WeightScaleFileFilter(int format) {
  switch (format) {
    case wsfXls: return "Excel Files (*.xls)|*.xls";
    case wsfXlsx: return "Excel Workbook (*.xlsx)|*.xlsx";
    case wsfTxt: return "Delimited Text Files (*.txt)|*.txt";
    default: return "CSV Files (*.csv)|*.csv";
  }
}

std::string QuoteDelimitedField(std::string_view value, std::string_view separator) {
  std::string text;
  text.reserve(value.size());
  for (char c : value) {
    // Doubling comes before the enclosing quotes are added: the value 5" pipe becomes "5"" pipe".
    if (c == '"') text += '"';
    text += c;
  }
  // An empty separator is tested for first because searching for an empty text succeeds at
  // position 0, which would enclose every value.
  const bool enclose = text.find_first_of("\"\r\n") != std::string::npos ||
                       (!separator.empty() && text.find(separator) != std::string::npos);
  return enclose ? '"' + text + '"' : text;
}

std::string DelimitedText(const std::vector<std::string>& headers, const TWeightScaleRows& rows,
                          std::string_view separator) {
  std::string text;
  const auto line = [&](const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The position decides, not whether text is empty so far, so an empty first value keeps its
      // column: an empty value and x give ,x with a comma.
      if (i > 0) text += separator;
      text += QuoteDelimitedField(values[i], separator);
    }
    text += "\r\n";
  };
  line(headers);
  for (const std::vector<std::string>& row : rows) line(row);
  return text;
}

std::string ColumnLetters(int column) {
  std::string letters;
  // There is no letter for zero, hence the minus 1 in each step. For 28, 27 % 26 = 1 gives B and
  // 27 / 26 = 1 remains, which gives A in front: AB. Zero or less gives an empty text.
  for (int n = column; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

std::string XmlEscape(std::string_view text) {
  std::string xml;
  xml.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      case '>': xml += "&gt;"; break;
      case '"': xml += "&quot;"; break;
      case '\'': xml += "&apos;"; break;
      case '\t': case '\r': case '\n': xml += c; break;
      // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would
      // compare as negative and be dropped.
      default:
        // One such character makes the whole part unreadable to every XML parser.
        if (static_cast<unsigned char>(c) >= 0x20) xml += c;
    }
  }
  return xml;
}

std::vector<std::pair<std::string, std::string>> XlsxParts(const std::vector<std::string>& headers,
                                                          const TWeightScaleRows& rows) {
  // A reader follows the parts by name: _rels/.rels leads to the workbook, whose sheet carries
  // rId1, and workbook.xml.rels resolves that id to the sheet, with a target relative to xl/.
  // Renaming a part therefore means changing its content type entry and its relationship too. Both
  // relationship files use rId1 without a clash, as ids count within one file.
  return {
      {"[Content_Types].xml",
       XmlPart("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "</Types>")},
      {"_rels/.rels", XmlPart(std::string("<Relationships xmlns=\"") + PackageRelationships +
                           "\"><Relationship Id=\"rId1\" Type=\"" + DocumentRelationships +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
      {"xl/workbook.xml", XmlPart(std::string("<workbook xmlns=\"") + SheetNamespace + "\" xmlns:r=\"" +
                               DocumentRelationships +
                               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
      {"xl/_rels/workbook.xml.rels", XmlPart(std::string("<Relationships xmlns=\"") + PackageRelationships +
                                          "\"><Relationship Id=\"rId1\" Type=\"" + DocumentRelationships +
                                          "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>")},
      {"xl/worksheets/sheet1.xml", SheetXml(headers, rows)},
  };
}

void WriteDelimitedFile(const std::filesystem::path& path, const std::vector<std::string>& headers,
                        const TWeightScaleRows& rows, std::string_view separator) {
  Replace(path, DelimitedText(headers, rows, separator));
}

void WriteXlsxFile(const std::filesystem::path& path, const std::vector<std::string>& headers,
                   const TWeightScaleRows& rows) {
  // ZipInMemory takes the path for its error messages only; the file is not touched until Replace.
  Replace(path, ZipInMemory(path, XlsxParts(headers, rows)));
}

void WriteWeightScaleFile(const std::filesystem::path& path, int format, std::string_view separator,
                          const std::vector<std::string>& headers, const TWeightScaleRows& rows) {
  // Checked before the folder is made, so an unknown format leaves no empty folder behind.
  if (format < wsfXls || format > wsfCsv) return;
  std::error_code ec;
  // A bare file name has no parent and skips this step. A folder that already exists is not an
  // error.
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw EWeightScaleFileError("Cannot create the folder " + path.parent_path().string() + ": " + ec.message());
  }
  switch (format) {
    // The caller's separator is ignored for this format, and quoting follows the TAB as well: a
    // value with a comma stays unquoted.
    case wsfXls: WriteDelimitedFile(path, headers, rows, "\t"); break;
    case wsfXlsx: WriteXlsxFile(path, headers, rows); break;
    default: WriteDelimitedFile(path, headers, rows, separator);
  }
}
