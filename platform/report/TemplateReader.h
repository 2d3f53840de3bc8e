#pragma once

#include "ReportTemplate.h"

#include <string>
#include <vector>

// The report template file, version 1: UTF-8 XML.
//
//   <Report version="1">
//     <DataSets><DataSet name="Lines" userName="Lines" tag="99" enabled="false"
//                        aliases="Code=CODE;Qty=QTY"/></DataSets>
//     <Script><![CDATA[procedure Setup; begin ... end;]]></Script>
//     <Page name="Page1" width="80" height="297" endless="true"
//           left="3" top="3" right="3" bottom="3">
//       <Band kind="MasterData" name="MasterData1" height="5" stretch="true" dataset="Main"
//             columns="3" columnWidth="63.5"/>
//       ...
//     </Page>
//   </Report>
//
// All sizes are millimetres, fonts points. Band kinds: ReportTitle, PageHeader, MasterData,
// DetailData (master="<data band>"), GroupHeader (data="<data band>" condition="<expression>"),
// GroupFooter (group="<group header>"), PageFooter, Summary. Views inside a band, each with name,
// left, top, width and height:
//   <Text font="DejaVu Sans" size="9" bold="true" align="left|center|right" stretch="true"
//         wordWrap="false" format="#,##0.00">Total: [Main."AMOUNT"]</Text>
//   <Line lineWidth="0.2"/>   (from left,top to left+width,top+height)
//   <Frame lineWidth="0.2"/>
//   <Picture>base64 of a PNG or JPEG</Picture>
//   <Barcode type="QR|EAN13|Code128|Code39" dataset="Main" field="EIVRequestLink"/>
//     or with the data as an expression text: <Barcode type="EAN13">[Barcode."BARCODE"]</Barcode>
// Text between [ and ] is an expression (see TScriptExpression): fields as Dataset."Field" or
// <Dataset."Field">, the variables Page, TotalPages, Line, Date and Time, and the functions IIF,
// SUM(<expression>) and FormatFloat(format, value). "[[" writes one "[".
// Anything else (another element or attribute, another version) is refused.

struct TReportTemplate {
  std::vector<std::unique_ptr<TReportDataSet>> DataSets;
  std::vector<std::unique_ptr<TReportPage>> Pages;
  std::string Script;
};

// Reads a template; throws EReportError whose message begins with the template's name.
TReportTemplate ReadReportTemplate(const std::string& xml, const std::string& templateName);
