#pragma once

// The parts of a loaded report template: pages, bands, the views on them and the template's
// datasets. The file format that describes them is documented in TemplateReader.h.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TMemDataSet;

// A template could not be read or laid out; the message names the template.
class EReportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Every named part of a template; ClassName tells which of the kinds below it is.
class TReportComponent {
public:
  virtual ~TReportComponent() = default;
  virtual const char* ClassName() const = 0;
  std::string Name;
  // The band of a view, the page of a band; null for pages and datasets. Not owned.
  TReportComponent* Parent = nullptr;
};

// A dataset a template reads by its user name ([Main."DOCNO"]). Either one the program registers for
// a run (its data owned by the caller) or one the template declares itself; Tag 99 marks those whose
// data the template's script supplies.
class TReportDataSet : public TReportComponent {
public:
  const char* ClassName() const override { return "DataSet"; }
  std::string UserName;  // the name texts use; the Name when empty
  bool Enabled = true;
  int Tag = 0;
  // "Alias=Field" pairs: a text naming the alias reads the field. Empty: fields by their own names.
  std::vector<std::string> FieldAliases;
  // The rows; not owned. Null: the dataset has no data and its bands print nothing.
  TMemDataSet* DataSet = nullptr;
  // Data made for this dataset by the script, kept alive as long as the dataset uses it.
  std::shared_ptr<TMemDataSet> OwnedData;
  // The field list a script's AddDataSet gave, read (and dropped) by the next local SQL query.
  std::optional<std::vector<std::string>> ScriptFields;

  const std::string& DisplayName() const { return UserName.empty() ? Name : UserName; }
};

enum class TViewKind { Text, Line, Frame, Picture, Barcode };
enum class TTextAlign { Left, Center, Right };

// One object printed on a band; positions in mm from the band's top-left corner.
class TReportView : public TReportComponent {
public:
  const char* ClassName() const override;
  TViewKind Kind = TViewKind::Text;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  // Text: the text with [expressions]; Barcode: an expression for the data when there is no field.
  std::string Text;
  std::string DisplayFormat;  // number format for the values of the expressions
  std::string FontName = "DejaVu Sans";
  double FontSize = 9;        // points
  bool Bold = false;
  TTextAlign Align = TTextAlign::Left;
  bool Stretch = false;       // Text: grows to fit its wrapped lines
  bool WordWrap = true;
  double LineWidth = 0.2;     // mm, lines and frames
  std::string BarcodeType;    // "QR", "EAN13", "Code128", "Code39"
  std::string DataSetName;    // the data field: dataset user name and field
  std::string DataField;
  std::string Picture;        // the picture's file bytes (PNG or JPEG)

  bool Barcode2D() const { return BarcodeType == "QR"; }
};

enum class TBandKind {
  ReportTitle, PageHeader, MasterData, DetailData, GroupHeader, GroupFooter, PageFooter, Summary
};

class TReportBand : public TReportComponent {
public:
  const char* ClassName() const override { return "Band"; }
  TBandKind Kind = TBandKind::MasterData;
  double Height = 0;
  bool Stretch = false;       // grows with its stretching texts
  std::string DataSetName;    // data bands: the dataset's user name
  std::string MasterBand;     // detail bands: the data band they belong to
  std::string DataBand;       // group headers: the data band they group
  std::string Condition;      // group headers: the expression whose change starts a group
  std::string GroupHeader;    // group footers: the header they close
  int Columns = 1;            // data bands: rows laid side by side (label sheets)
  double ColumnWidth = 0;     // mm; 0: the page's printable width divided by Columns
  std::vector<std::unique_ptr<TReportView>> Views;
};

class TReportPage : public TReportComponent {
public:
  const char* ClassName() const override { return "Page"; }
  double PaperWidth = 210, PaperHeight = 297;  // mm
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
  // Roll paper: one prepared page as long as its content, whatever PaperHeight says.
  bool EndlessHeight = false;
  std::vector<std::unique_ptr<TReportBand>> Bands;
};

const char* BandKindName(TBandKind kind);
