#include "ReportLayout.h"

#include "Barcode.h"
#include "DisplayFormat.h"
#include "Report.h"
#include "TextMetrics.h"

#include <MemDataSet.h>
#include <Script.h>

#include <algorithm>
#include <map>

namespace {

const char* const TotalPagesMark = "\x01TOTALPAGES\x01";

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

TScriptValue FieldToScript(const TFieldValue& value) {
  if (IsNullValue(value)) return TScriptValue();
  if (auto* text = std::get_if<std::string>(&value)) return TScriptValue(*text);
  if (auto* flag = std::get_if<bool>(&value)) return TScriptValue(*flag);
  if (std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value) ||
      std::holds_alternative<Currency>(value))
    return TScriptValue(ValueAsFloat(value));
  // Moments print to the second: a receipt has no use for the stored microseconds.
  if (auto* moment = std::get_if<TDateTime>(&value))
    return TScriptValue(ValueAsString(TDateTime(std::chrono::floor<std::chrono::seconds>(*moment))));
  return TScriptValue(ValueAsString(value));
}

// Rows a SUM adds up: positions (RecNo) of one dataset.
struct TRowScope {
  TMemDataSet* DataSet = nullptr;
  std::vector<int> RecNos;
};

struct TBuiltBand {
  double Height = 0;
  std::vector<TPreparedObject> Objects;  // relative to the band's top-left corner
};

class TLayout {
public:
  TLayout(TReport& report, const QDateTime& time) : FReport(report), FTime(time) {
    FHost.FieldReader = [this](const std::string& dataset, const std::string& field) { return ReadField(dataset, field); };
    FHost.RegisterFunction("IIF", [](TScriptArgs& args) {
      args.Expect("IIF", 3);
      return args.Evaluate(args.Evaluate(0).AsBoolean() ? 1 : 2);
    });
    FHost.RegisterFunction("FormatFloat", [](TScriptArgs& args) {
      args.Expect("FormatFloat", 2);
      return TScriptValue(FormatNumber(args.Evaluate(0).AsText(), args.Evaluate(1).AsNumber()));
    });
    FHost.RegisterFunction("SUM", [this](TScriptArgs& args) {
      args.Expect("SUM", 1);
      return TScriptValue(Sum(args));
    });
  }

  TPreparedPages Run() {
    for (const auto& page : FReport.Pages()) {
      FPage = page.get();
      FFirstOnTemplatePage = true;
      StartPage();
      for (const auto& band : page->Bands)
        if (band->Kind == TBandKind::MasterData) RunDataBand(*band);
      for (const auto& band : page->Bands)
        if (band->Kind == TBandKind::Summary) {
          FScope = &FReportRows;
          Place(*band);
        }
      FinishPage();
    }
    const std::string total = std::to_string(FResult.Pages.size());
    for (TPreparedPage& page : FResult.Pages)
      for (TPreparedObject& object : page.Objects)
        for (size_t at; (at = object.Text.find(TotalPagesMark)) != std::string::npos;)
          object.Text.replace(at, std::string(TotalPagesMark).size(), total);
    return std::move(FResult);
  }

private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReportError("Report template '" + FReport.TemplateName() + "': " + what);
  }

  // --- pages -----------------------------------------------------------------------------------
  double FooterHeight() const {
    double height = 0;
    for (const auto& band : FPage->Bands)
      if (band->Kind == TBandKind::PageFooter) height += band->Height;
    return height;
  }
  double Bottom() const { return FPage->PaperHeight - FPage->BottomMargin - FooterHeight(); }
  double PrintableWidth() const { return FPage->PaperWidth - FPage->LeftMargin - FPage->RightMargin; }

  void StartPage() {
    FResult.Pages.emplace_back();
    FResult.Pages.back().Width = FPage->PaperWidth;
    FY = FPage->TopMargin;
    const TRowScope* scope = FScope;
    FInPageBand = true;
    if (FFirstOnTemplatePage)
      for (const auto& band : FPage->Bands)
        if (band->Kind == TBandKind::ReportTitle) Place(*band);
    FFirstOnTemplatePage = false;
    for (const auto& band : FPage->Bands)
      if (band->Kind == TBandKind::PageHeader) Place(*band);
    FInPageBand = false;
    FScope = scope;
  }

  void FinishPage() {
    TPreparedPage& page = FResult.Pages.back();
    if (!FPage->EndlessHeight) FY = std::max(FY, Bottom());
    const TRowScope* scope = FScope;
    for (const auto& band : FPage->Bands)
      if (band->Kind == TBandKind::PageFooter) {
        const TBuiltBand built = Build(*band, 0);
        Put(*band, built, 0);
        FY += built.Height;
      }
    FScope = scope;
    page.Height = FPage->EndlessHeight ? FY + FPage->BottomMargin : FPage->PaperHeight;
  }

  // Places a band below the last one, starting a new page when it does not fit on sheet paper.
  void Place(const TReportBand& band, double x = 0) {
    TBuiltBand built = Build(band, x);
    if (!FPage->EndlessHeight && FY + built.Height > Bottom() + 1e-9 && FY > FPage->TopMargin + 1e-9 && !FInPageBand) {
      FinishPage();
      StartPage();
      built = Build(band, x);
    }
    Put(band, built, x);
    FY += built.Height;
  }

  void Put(const TReportBand& band, const TBuiltBand& built, double x) {
    TPreparedPage& page = FResult.Pages.back();
    const double left = FPage->LeftMargin + x;
    TPreparedObject bandObject;
    bandObject.Kind = "Band";
    bandObject.Name = band.Name;
    bandObject.Left = left;
    bandObject.Top = FY;
    bandObject.Width = band.Columns > 1 ? ColumnWidth(band) : PrintableWidth();
    bandObject.Height = built.Height;
    page.Objects.push_back(bandObject);
    for (TPreparedObject object : built.Objects) {
      object.Left += left;
      object.Top += FY;
      page.Objects.push_back(std::move(object));
    }
  }

  double ColumnWidth(const TReportBand& band) const {
    return band.ColumnWidth > 0 ? band.ColumnWidth : PrintableWidth() / band.Columns;
  }

  // --- data bands --------------------------------------------------------------------------------
  TReportDataSet* DataSetOf(const std::string& userName) const {
    TReportDataSet* dataSet = FReport.FindDataSet(userName);
    return dataSet && dataSet->Enabled && dataSet->DataSet && dataSet->DataSet->Active() ? dataSet : nullptr;
  }

  std::vector<const TReportBand*> BandsWhere(auto predicate) const {
    std::vector<const TReportBand*> bands;
    for (const auto& band : FPage->Bands)
      if (predicate(*band)) bands.push_back(band.get());
    return bands;
  }

  void RunDataBand(const TReportBand& band) {
    TReportDataSet* dataSet = DataSetOf(band.DataSetName);
    if (!dataSet) return;
    TMemDataSet& data = *dataSet->DataSet;
    const auto details = BandsWhere([&](const TReportBand& b) { return b.Kind == TBandKind::DetailData && b.MasterBand == band.Name; });
    const auto groups = BandsWhere([&](const TReportBand& b) { return b.Kind == TBandKind::GroupHeader && b.DataBand == band.Name; });
    const bool topLevel = band.Kind == TBandKind::MasterData;
    TRowScope allRows{&data, {}};
    std::vector<TRowScope> groupRows(groups.size(), TRowScope{&data, {}});
    std::vector<TScriptValue> groupValues(groups.size());
    int line = 0, column = 0, previousRecNo = 0;
    double lineHeight = 0;
    auto endLine = [&] {
      if (column > 0) FY += lineHeight;
      column = 0;
      lineHeight = 0;
    };
    auto closeGroups = [&](size_t from) {
      endLine();
      const int current = data.RecNo();
      data.SetRecNo(previousRecNo);
      for (size_t g = groups.size(); g-- > from;) {
        FScope = &groupRows[g];
        for (const TReportBand* footer : BandsWhere([&](const TReportBand& b) {
               return b.Kind == TBandKind::GroupFooter && b.GroupHeader == groups[g]->Name;
             }))
          Place(*footer);
        groupRows[g].RecNos.clear();
      }
      if (current > 0) data.SetRecNo(current);
    };
    for (data.First(); !data.Eof(); data.Next()) {
      FLine = ++line;
      size_t changed = groups.size();
      for (size_t g = 0; g < groups.size() && changed == groups.size(); ++g) {
        const TScriptValue value = Evaluate(groups[g]->Condition);
        if (line == 1 || !(value == groupValues[g])) changed = g;
      }
      if (changed < groups.size()) {
        if (line > 1) closeGroups(changed);
        else endLine();
        for (size_t g = changed; g < groups.size(); ++g) {
          groupValues[g] = Evaluate(groups[g]->Condition);
          Place(*groups[g]);
        }
      }
      allRows.RecNos.push_back(data.RecNo());
      for (TRowScope& scope : groupRows) scope.RecNos.push_back(data.RecNo());
      if (band.Columns > 1) {
        const double x = column * ColumnWidth(band);
        TBuiltBand built = Build(band, x);
        if (column == 0 && !FPage->EndlessHeight && FY + built.Height > Bottom() + 1e-9 && FY > FPage->TopMargin + 1e-9) {
          FinishPage();
          StartPage();
          built = Build(band, x);
        }
        Put(band, built, x);
        lineHeight = std::max(lineHeight, built.Height);
        if (++column == band.Columns) endLine();
      } else {
        Place(band);
      }
      for (const TReportBand* detail : details) RunDataBand(*detail);
      FLine = line;
      previousRecNo = data.RecNo();
    }
    if (line > 0 && !groups.empty()) closeGroups(0);
    endLine();
    if (topLevel) FReportRows = allRows;
  }

  double Sum(TScriptArgs& args) {
    if (!FScope || !FScope->DataSet) return 0;
    TMemDataSet& data = *FScope->DataSet;
    const int saved = data.RecNo();
    double total = 0;
    for (int recNo : FScope->RecNos) {
      data.SetRecNo(recNo);
      total += args.Evaluate(0).AsNumber();
    }
    if (saved > 0) data.SetRecNo(saved);
    return total;
  }

  // --- views -------------------------------------------------------------------------------------
  TBuiltBand Build(const TReportBand& band, double) {
    if (band.Kind == TBandKind::ReportTitle || band.Kind == TBandKind::PageFooter || band.Kind == TBandKind::Summary ||
        band.Kind == TBandKind::PageHeader)
      FScope = &FReportRows;
    TBuiltBand built;
    struct TGrowth {
      double DesignBottom, Growth;
    };
    std::vector<TGrowth> growths;
    for (const auto& view : band.Views) {
      TPreparedObject object = Prepare(*view, band);
      if (view->Kind == TViewKind::Text && view->Stretch && object.Height > view->Height)
        growths.push_back({view->Top + view->Height, object.Height - view->Height});
      built.Objects.push_back(std::move(object));
    }
    double bottom = band.Height;
    for (TPreparedObject& object : built.Objects) {
      double shift = 0;
      for (const TGrowth& growth : growths)
        if (growth.DesignBottom <= object.Top + 1e-6) shift = std::max(shift, growth.Growth);
      object.Top += shift;
      bottom = std::max(bottom, object.Top + object.Height);
    }
    built.Height = band.Stretch ? bottom : band.Height;
    return built;
  }

  TPreparedObject Prepare(const TReportView& view, const TReportBand& band) {
    TPreparedObject object;
    object.Kind = view.ClassName();
    object.Name = view.Name;
    object.Band = band.Name;
    object.Left = view.Left;
    object.Top = view.Top;
    object.Width = view.Width;
    object.Height = view.Height;
    object.FontName = view.FontName;
    object.FontSize = view.FontSize;
    object.Bold = view.Bold;
    object.Align = view.Align;
    object.LineWidth = view.LineWidth;
    object.Picture = view.Picture;
    if (!view.DataField.empty()) object.DataField = view.DataSetName + "." + view.DataField;
    try {
      if (view.Kind == TViewKind::Text) {
        const std::string text = view.DataField.empty() ? Expand(view.Text, view.DisplayFormat)
                                                        : Format(ReadField(view.DataSetName, view.DataField), view.DisplayFormat);
        const QFont font = ReportFont(view.FontName, view.FontSize, view.Bold);
        const QStringList lines = WrapText(font, QString::fromStdString(text), view.Width, view.WordWrap);
        object.Text = lines.join('\n').toStdString();
        if (view.Stretch) object.Height = std::max(view.Height, lines.size() * LineHeightMm(font));
      } else if (view.Kind == TViewKind::Barcode) {
        object.BarcodeType = view.BarcodeType;
        object.BarcodeData = view.DataField.empty() ? Expand(view.Text, "")
                                                    : ReadField(view.DataSetName, view.DataField).AsText();
        if (!object.BarcodeData.empty()) EncodeBarcode(view.BarcodeType, object.BarcodeData);
      }
    } catch (const std::exception& e) {
      Fail("'" + view.Name + "': " + e.what());
    }
    return object;
  }

  // Text with [expressions]; "[[" is a "[".
  std::string Expand(const std::string& text, const std::string& format) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
      if (text[i] != '[') {
        result += text[i++];
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == '[') {
        result += '[';
        i += 2;
        continue;
      }
      size_t end = i + 1;
      int depth = 1;
      char quote = 0;
      for (; end < text.size() && depth > 0; ++end) {
        const char c = text[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (c == '[') {
          ++depth;
        } else if (c == ']') {
          --depth;
        }
      }
      if (depth != 0) throw EScriptError("no ']' closes the expression in '" + text + "'");
      result += Format(Evaluate(text.substr(i + 1, end - i - 2)), format);
      i = end;
    }
    return result;
  }

  static std::string Format(const TScriptValue& value, const std::string& format) {
    if (value.Kind() == TScriptValue::TKind::Number)
      return format.empty() ? ScriptNumberText(value.AsNumber()) : FormatNumber(format, value.AsNumber());
    return value.AsText();
  }

  TScriptValue Evaluate(const std::string& expression) {
    auto found = FExpressions.find(expression);
    if (found == FExpressions.end()) found = FExpressions.emplace(expression, TScriptExpression(expression)).first;
    FHost.SetVariable("Page", TScriptValue(int(FResult.Pages.size())));
    FHost.SetVariable("TotalPages", TScriptValue(TotalPagesMark));
    FHost.SetVariable("Line", TScriptValue(FLine));
    FHost.SetVariable("Date", TScriptValue(FTime.toString("dd/MM/yyyy").toStdString()));
    FHost.SetVariable("Time", TScriptValue(FTime.toString("HH:mm:ss").toStdString()));
    return found->second.Evaluate(FHost);
  }

  TScriptValue ReadField(const std::string& userName, const std::string& field) {
    TReportDataSet* dataSet = DataSetOf(userName);
    if (!dataSet) return TScriptValue();
    std::string name = field;
    for (const std::string& alias : dataSet->FieldAliases) {
      const size_t eq = alias.find('=');
      if (eq != std::string::npos && SameText(alias.substr(0, eq), field)) name = alias.substr(eq + 1);
    }
    TMemDataSet& data = *dataSet->DataSet;
    if (data.FieldIndex(name) < 0) throw EScriptError("dataset '" + userName + "' has no field '" + field + "'");
    if (data.RecNo() == 0) return TScriptValue();  // no rows
    return FieldToScript(data.FieldByName(name).Value());
  }

  TReport& FReport;
  QDateTime FTime;
  TScriptHost FHost;
  std::map<std::string, TScriptExpression> FExpressions;
  TPreparedPages FResult;
  const TReportPage* FPage = nullptr;
  bool FFirstOnTemplatePage = true;
  bool FInPageBand = false;
  double FY = 0;
  int FLine = 0;
  TRowScope FReportRows;
  const TRowScope* FScope = nullptr;
};

}  // namespace

TPreparedPages LayoutReport(TReport& report, const QDateTime& reportTime) {
  return TLayout(report, reportTime).Run();
}
