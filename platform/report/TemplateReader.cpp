/*
 * Turns template XML into the object tree of datasets, script, pages, bands and views in a single
 * forward pass. Read descends through ReadPage, ReadBand and ReadView, which share one stream
 * cursor, and CheckLinks then verifies the names by which bands refer to each other. Reading is
 * strict: an unlisted attribute or a misplaced element ends it with an EReportError, so a caller
 * gets a whole template or none. The lookups at the end translate kinds back into names.
 */
#include "TemplateReader.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <set>

namespace {

struct TKindName {
  TBandKind Kind;
  const char* Name;
};
// Used in both directions, by ReadBand from name to kind and by BandKindName from kind to name. A
// new kind needs an entry here, or templates naming it are refused.
const TKindName BandKinds[] = {
    {TBandKind::ReportTitle, "ReportTitle"}, {TBandKind::PageHeader, "PageHeader"},
    {TBandKind::MasterData, "MasterData"},   {TBandKind::DetailData, "DetailData"},
    {TBandKind::GroupHeader, "GroupHeader"}, {TBandKind::GroupFooter, "GroupFooter"},
    {TBandKind::PageFooter, "PageFooter"},   {TBandKind::Summary, "Summary"},
};

const std::set<std::string> BarcodeTypes = {"QR", "EAN13", "Code128", "Code39"};

// Each reading method starts with the cursor on its element's start tag and leaves it on the
// matching end tag. Attributes belong to the current tag only, so they must be read before the
// cursor moves on to children or text.
class TReader {
public:
  TReader(const std::string& xml, const std::string& name) : FXml(QByteArray::fromStdString(xml)), FName(name) {}

  TReportTemplate Read() {
    TReportTemplate result;
    // An empty file or one broken before its first element also ends up here, with the same
    // message.
    if (!FXml.readNextStartElement() || FXml.name() != QLatin1String("Report")) Fail("the file is no report template");
    Attributes({"version"});
    if (Text("version") != "1") Fail("template version '" + Text("version") + "' is not supported");
    while (FXml.readNextStartElement()) {
      const std::string element = FXml.name().toString().toStdString();
      if (element == "DataSets") {
        Attributes({});
        while (FXml.readNextStartElement()) {
          if (FXml.name() != QLatin1String("DataSet")) Unexpected();
          Attributes({"name", "userName", "tag", "enabled", "aliases"});
          auto dataSet = std::make_unique<TReportDataSet>();
          dataSet->Name = Required("name");
          dataSet->UserName = Text("userName");
          dataSet->Tag = int(Number("tag", 0));
          dataSet->Enabled = Flag("enabled", true);
          // Each pair is kept whole, with the "=" in it: "A=X; B=Y" becomes "A=X" and "B=Y".
          for (const QString& alias : Attr("aliases").split(';', Qt::SkipEmptyParts))
            dataSet->FieldAliases.push_back(alias.trimmed().toStdString());
          result.DataSets.push_back(std::move(dataSet));
          // Moves to the end tag of this DataSet. Otherwise the next readNextStartElement would
          // stop at that tag, return false and end the loop after the first dataset.
          FXml.skipCurrentElement();
        }
      } else if (element == "Script") {
        Attributes({});
        result.Script = FXml.readElementText().toStdString();
      } else if (element == "Page") {
        result.Pages.push_back(ReadPage());
      } else {
        Unexpected();
      }
    }
    // On malformed XML readNextStartElement just returns false, so the loops here and in the
    // nested readers end as if the elements were complete. The error has to be looked for before
    // the checks below, which would otherwise blame a missing page or band.
    if (FXml.hasError()) Fail(FXml.errorString().toStdString() + " at line " + std::to_string(FXml.lineNumber()));
    if (result.Pages.empty()) Fail("the template has no page");
    // Links wait until all pages are read, since a band may name one that comes later or stands on
    // another page.
    CheckLinks(result);
    return result;
  }

private:
  std::unique_ptr<TReportPage> ReadPage() {
    Attributes({"name", "width", "height", "endless", "left", "top", "right", "bottom"});
    auto page = std::make_unique<TReportPage>();
    page->Name = Required("name");
    page->PaperWidth = Number("width", 210);
    page->PaperHeight = Number("height", 297);
    page->EndlessHeight = Flag("endless", false);
    page->LeftMargin = Number("left", 10);
    page->TopMargin = Number("top", 10);
    page->RightMargin = Number("right", 10);
    page->BottomMargin = Number("bottom", 10);
    // With the default margins of 10 and 10, a width of 20 is refused and 80 leaves 60 mm to print
    // on.
    if (page->PaperWidth <= page->LeftMargin + page->RightMargin) Fail("page '" + page->Name + "' has no printable width");
    while (FXml.readNextStartElement()) {
      if (FXml.name() != QLatin1String("Band")) Unexpected();
      page->Bands.push_back(ReadBand());
      // The plain pointer stays valid when the page is moved into the template, because only the
      // unique_ptr moves, not the page object.
      page->Bands.back()->Parent = page.get();
    }
    return page;
  }

  std::unique_ptr<TReportBand> ReadBand() {
    Attributes({"kind", "name", "height", "stretch", "dataset", "master", "data", "condition", "group",
                "columns", "columnWidth"});
    auto band = std::make_unique<TReportBand>();
    band->Name = Required("name");
    const std::string kind = Required("kind");
    bool known = false;
    for (const TKindName& k : BandKinds)
      if (kind == k.Name) {
        band->Kind = k.Kind;
        known = true;
      }
    if (!known) Fail("band '" + band->Name + "' has the unknown kind '" + kind + "'");
    band->Height = Number("height", 0);
    band->Stretch = Flag("stretch", false);
    band->DataSetName = Text("dataset");
    band->MasterBand = Text("master");
    band->DataBand = Text("data");
    band->Condition = Text("condition");
    band->GroupHeader = Text("group");
    // The fraction is cut off, so "2.7" gives 2 columns, while "0.5" gives 0 and fails the check
    // below.
    band->Columns = int(Number("columns", 1));
    band->ColumnWidth = Number("columnWidth", 0);
    if (band->Columns < 1) Fail("band '" + band->Name + "' needs at least one column");
    // These checks only ask that the links a kind needs are present; CheckLinks later looks at the
    // bands they name. A dataset name is not compared with the template's own datasets, as the
    // program may register it for a run.
    const bool data = band->Kind == TBandKind::MasterData || band->Kind == TBandKind::DetailData;
    if (data && band->DataSetName.empty()) Fail("data band '" + band->Name + "' names no dataset");
    if (band->Kind == TBandKind::DetailData && band->MasterBand.empty()) Fail("detail band '" + band->Name + "' names no master band");
    if (band->Kind == TBandKind::GroupHeader && (band->DataBand.empty() || band->Condition.empty()))
      Fail("group header '" + band->Name + "' needs a data band and a condition");
    if (band->Kind == TBandKind::GroupFooter && band->GroupHeader.empty()) Fail("group footer '" + band->Name + "' names no group header");
    while (FXml.readNextStartElement()) {
      band->Views.push_back(ReadView());
      band->Views.back()->Parent = band.get();
    }
    return band;
  }

  // The element name sets the kind and the attributes it may carry. After that all properties are
  // read the same way for every kind: one the kind does not allow cannot be present, so it keeps
  // its default.
  std::unique_ptr<TReportView> ReadView() {
    auto view = std::make_unique<TReportView>();
    const std::string element = FXml.name().toString().toStdString();
    std::set<std::string> allowed = {"name", "left", "top", "width", "height"};
    if (element == "Text") {
      view->Kind = TViewKind::Text;
      allowed.insert({"font", "size", "bold", "align", "stretch", "wordWrap", "format"});
    } else if (element == "Line" || element == "Frame") {
      view->Kind = element == "Line" ? TViewKind::Line : TViewKind::Frame;
      allowed.insert("lineWidth");
    } else if (element == "Picture") {
      view->Kind = TViewKind::Picture;
    } else if (element == "Barcode") {
      view->Kind = TViewKind::Barcode;
      allowed.insert({"type", "dataset", "field"});
    } else {
      Unexpected();
    }
    Attributes(allowed);
    view->Name = Required("name");
    view->Left = Number("left", 0);
    view->Top = Number("top", 0);
    view->Width = Number("width", 0);
    view->Height = Number("height", 0);
    view->FontName = Text("font", view->FontName);
    view->FontSize = Number("size", view->FontSize);
    view->Bold = Flag("bold", false);
    const std::string align = Text("align", "left");
    if (align == "center") view->Align = TTextAlign::Center;
    else if (align == "right") view->Align = TTextAlign::Right;
    else if (align != "left") Fail("text '" + view->Name + "' has the unknown alignment '" + align + "'");
    view->Stretch = Flag("stretch", false);
    view->WordWrap = Flag("wordWrap", true);
    view->DisplayFormat = Text("format");
    view->LineWidth = Number("lineWidth", view->LineWidth);
    view->BarcodeType = Text("type");
    view->DataSetName = Text("dataset");
    view->DataField = Text("field");
    // A barcode without a type fails here too, as the empty name is not in the set.
    if (view->Kind == TViewKind::Barcode && !BarcodeTypes.count(view->BarcodeType))
      Fail("barcode '" + view->Name + "' has the unknown type '" + view->BarcodeType + "'");
    // Both or neither may be given; a barcode with neither takes its data from its text.
    if (view->DataSetName.empty() != view->DataField.empty())
      Fail("view '" + view->Name + "' needs both a dataset and a field");
    // Must follow the attribute reads, since it moves the cursor to the end tag. A child element
    // inside a view counts as an error.
    const QString content = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (FXml.hasError()) Fail(FXml.errorString().toStdString());
    // Picture content is Base64 and is stored as the decoded bytes; whether they form an image is
    // not checked here.
    if (view->Kind == TViewKind::Picture)
      view->Picture = QByteArray::fromBase64(content.trimmed().toLatin1()).toStdString();
    else if (view->Kind == TViewKind::Line || view->Kind == TViewKind::Frame) {
      // Blank content is accepted, so the start and end tags may stand on separate lines.
      if (!content.trimmed().isEmpty()) Fail("view '" + view->Name + "' takes no text");
    } else
      view->Text = content.toStdString();
    return view;
  }

  // Band names share one namespace across all pages, because links carry no page name. A detail
  // band may hang on another detail band, which allows several levels, but a group header must
  // name a MasterData band.
  void CheckLinks(const TReportTemplate& report) {
    std::map<std::string, const TReportBand*> bands;
    for (const auto& page : report.Pages)
      for (const auto& band : page->Bands)
        if (!bands.emplace(band->Name, band.get()).second) Fail("the band name '" + band->Name + "' is used twice");
    // False both for a missing band and for one of the wrong kind, so either is reported as
    // unknown.
    auto isKind = [&](const std::string& name, std::initializer_list<TBandKind> kinds) {
      auto found = bands.find(name);
      if (found == bands.end()) return false;
      for (TBandKind kind : kinds)
        if (found->second->Kind == kind) return true;
      return false;
    };
    for (const auto& [name, band] : bands) {
      if (band->Kind == TBandKind::DetailData && !isKind(band->MasterBand, {TBandKind::MasterData, TBandKind::DetailData}))
        Fail("detail band '" + name + "' names the unknown master band '" + band->MasterBand + "'");
      if (band->Kind == TBandKind::GroupHeader && !isKind(band->DataBand, {TBandKind::MasterData}))
        Fail("group header '" + name + "' names the unknown data band '" + band->DataBand + "'");
      if (band->Kind == TBandKind::GroupFooter && !isKind(band->GroupHeader, {TBandKind::GroupHeader}))
        Fail("group footer '" + name + "' names the unknown group header '" + band->GroupHeader + "'");
    }
  }

  // Being noreturn, this and Fail let callers such as Flag end without a return value.
  [[noreturn]] void Unexpected() {
    Fail("unexpected element <" + FXml.name().toString().toStdString() + "> at line " + std::to_string(FXml.lineNumber()));
  }
  [[noreturn]] void Fail(const std::string& what) {
    throw EReportError("Report template '" + FName + "': " + what);
  }

  // Called before an element's values are read. Without it a misspelt name such as "widht" would
  // go unnoticed and the default width would be used.
  void Attributes(const std::set<std::string>& allowed) {
    for (const QXmlStreamAttribute& attribute : FXml.attributes()) {
      const std::string name = attribute.name().toString().toStdString();
      if (!allowed.count(name))
        Fail("unexpected attribute '" + name + "' of <" + FXml.name().toString().toStdString() + "> at line " +
             std::to_string(FXml.lineNumber()));
    }
  }
  // Gives an empty string for a missing attribute too; Has tells the two apart.
  QString Attr(const char* name) const { return FXml.attributes().value(QLatin1String(name)).toString(); }
  bool Has(const char* name) const { return FXml.attributes().hasAttribute(QLatin1String(name)); }
  // The fallback stands in only for a missing attribute: font="" yields an empty name, not the
  // default font.
  std::string Text(const char* name, const std::string& fallback = "") const {
    return Has(name) ? Attr(name).toStdString() : fallback;
  }
  // Unlike Text, treats an empty value as missing.
  std::string Required(const char* name) {
    const std::string value = Text(name);
    if (value.empty()) Fail("<" + FXml.name().toString().toStdString() + "> at line " + std::to_string(FXml.lineNumber()) + " needs '" + name + "'");
    return value;
  }
  // Only a missing attribute gets the fallback; an empty, unreadable or negative value fails.
  // Decimals take a point, as in "2.5", whatever the system's locale.
  double Number(const char* name, double fallback) {
    if (!Has(name)) return fallback;
    bool ok = false;
    const double value = Attr(name).toDouble(&ok);
    if (!ok || value < 0) Fail("'" + std::string(name) + "' at line " + std::to_string(FXml.lineNumber()) + " is no valid size");
    return value;
  }
  // Accepts exactly "true" and "false" in lower case; "1" or "True" fails.
  bool Flag(const char* name, bool fallback) {
    if (!Has(name)) return fallback;
    const QString value = Attr(name);
    if (value == QLatin1String("true")) return true;
    if (value == QLatin1String("false")) return false;
    Fail("'" + std::string(name) + "' at line " + std::to_string(FXml.lineNumber()) + " must be true or false");
  }

  QXmlStreamReader FXml;
  std::string FName;
};

}  // namespace

const char* BandKindName(TBandKind kind) {
  for (const TKindName& k : BandKinds)
    if (k.Kind == kind) return k.Name;
  return "";
}

// A barcode's name depends on its type: "QR" gives "Barcode2D", the others "Barcode".
// PaintPreparedPage compares an object's Kind with these same words, so a changed spelling has to
// match there.
const char* TReportView::ClassName() const {
  switch (Kind) {
    case TViewKind::Text: return "Text";
    case TViewKind::Line: return "Line";
    case TViewKind::Frame: return "Frame";
    case TViewKind::Picture: return "Picture";
    case TViewKind::Barcode: return Barcode2D() ? "Barcode2D" : "Barcode";
  }
  return "";
}

// Each call gets its own TReader, because the cursor only runs forward and one reader can serve a
// single Read.
TReportTemplate ReadReportTemplate(const std::string& xml, const std::string& templateName) {
  return TReader(xml, templateName).Read();
}
