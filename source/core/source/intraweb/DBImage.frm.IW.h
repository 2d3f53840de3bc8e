#pragma once

#include "Frame.Base.IW.h"

#include <Framework.DS.h>

#include <string>
#include <string_view>

// An image shown from a blob field of a data set, written into the page as a data address.
class TIWDBImage : public TIWImage {
public:
  using TIWImage::TIWImage;
  Framework::IDS* DataSource = nullptr;
  std::string DataField;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// The media type of a raster picture (PNG, JPEG, GIF, BMP, TIFF, ICO) judged by its content, or
// null for anything else, among them SVG, EMF and WMF whatever their name says.
const char* RasterImageType(std::string_view aBytes);

// The picture of a record with upload and delete buttons, shown in edit and insert state. An
// upload replaces the field's content when it is a raster picture; anything else is refused with
// a message and the field keeps its picture. The template (default "IWfrmDBImage.html") places
// IWDBImage, iwfuPhoto, btnUpload and btnDelete.
class TIWfrmDBImage : public TIWFrameBase {
public:
  // `aOwner` must be a web page (EIWAssertion otherwise); `aField` names the blob field.
  TIWfrmDBImage(TWebComponent* aOwner, Framework::IDS& aDataSource, std::string aField);

private:
  void StateChange(TDataSetState state);
  void UploadCompleted();

  Framework::IDS& FDataSource;
  std::string FField;

  TIWDBImage& IWDBImage;
  TIWFileUploader& iwfuPhoto;
  TIWButton& btnDelete;
  TIWButton& btnUpload;
};
