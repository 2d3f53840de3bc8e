#include "Barcode.h"

#include "ReportTemplate.h"

#include <zint.h>

#include <memory>

TBarcodeShape EncodeBarcode(const std::string& type, const std::string& data) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) throw EReportError("Barcode: out of memory");
  if (type == "QR") symbol->symbology = BARCODE_QRCODE;
  else if (type == "EAN13") symbol->symbology = BARCODE_EANX;
  else if (type == "Code128") symbol->symbology = BARCODE_CODE128;
  else if (type == "Code39") symbol->symbology = BARCODE_CODE39;
  else throw EReportError("Unknown barcode type '" + type + "'");
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;
  symbol->output_options |= BARCODE_QUIET_ZONES;
  const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  if (result >= ZINT_ERROR) throw EReportError(type + " barcode of '" + data + "': " + symbol->errtxt);
  if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR) throw EReportError(type + " barcode: " + symbol->errtxt);
  TBarcodeShape shape;
  shape.Width = symbol->vector->width;
  shape.Height = symbol->vector->height;
  for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
    if (rect->colour == -1) shape.Bars.push_back({rect->x, rect->y, rect->width, rect->height});
  return shape;
}
