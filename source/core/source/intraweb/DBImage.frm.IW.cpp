/*
 * Shows the raster picture held in a data set's field and lets the user replace or clear it while
 * the record is being edited. RasterImageType judges content by its leading bytes on both paths:
 * before an upload goes into the field, and again when the field is drawn, which covers content
 * that got there by another way. The frame keeps no copy of the picture; upload and delete change
 * the field directly.
 */
#include "DBImage.frm.IW.h"

#include "IWUtilsEx.h"

#include <Framework.Texts.h>
#include <WebEscape.h>
#include <WebEvents.h>

namespace {

// substr cuts off at the end of the input, so content shorter than the prefix compares unequal and
// needs no length test.
bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// Reads two bytes, low byte first: 28 00 in hexadecimal gives 40. The caller must make sure that
// at + 1 lies inside the input. The casts keep bytes above 127 from turning negative.
unsigned Le16(std::string_view b, std::size_t at) {
  return unsigned(static_cast<unsigned char>(b[at])) | unsigned(static_cast<unsigned char>(b[at + 1])) << 8;
}

}  // namespace

const char* RasterImageType(std::string_view b) {
  using namespace std::string_view_literals;
  if (StartsWith(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (StartsWith(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (StartsWith(b, "GIF87a"sv) || StartsWith(b, "GIF89a"sv)) return "image/gif";
  // The sv suffix keeps the zero bytes inside these signatures; as plain C strings they would end
  // at the first one.
  if (StartsWith(b, "II*\0"sv) || StartsWith(b, "MM\0*"sv)) return "image/tiff";
  // "BM" alone is too weak: the size of the header that follows must be one the format defines.
  if (StartsWith(b, "BM"sv) && b.size() >= 18) {
    const unsigned header = Le16(b, 14);
    // The header size is a four-byte number at offset 14, hence the minimum of 18 bytes. Its upper
    // half at offset 16 must be zero, since all the sizes accepted here fit the lower half.
    if (Le16(b, 16) == 0 && (header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124))
      return "image/bmp";
  }
  // Offset 4 holds the number of images, and an icon file without any is not taken for a picture.
  if (StartsWith(b, "\0\0\1\0"sv) && b.size() >= 6 && Le16(b, 4) > 0) return "image/x-icon";
  return nullptr;
}

std::unique_ptr<TIWHTMLTag> TIWDBImage::RenderTag() {
  // Emptied first, so that a closed data set or unsuitable content does not leave the picture of
  // an earlier rendering in place. The base class draws from Bytes and ContentType, so both are
  // set before it is called.
  Bytes.clear();
  if (DataSource && DataSource->Active()) {
    const TBytes bytes = DataSource->FieldByName(DataField).AsBytes();
    const std::string content(bytes.begin(), bytes.end());
    // What the field holds reaches the page only as a picture of a known kind.
    if (const char* type = RasterImageType(content)) {
      Bytes = content;
      ContentType = type;
    }
  }
  return TIWImage::RenderTag();
}

TIWfrmDBImage::TIWfrmDBImage(TWebComponent* aOwner, Framework::IDS& aDataSource, std::string aField)
    : TIWFrameBase(aOwner, "frmDBImage"),
      FDataSource(aDataSource),
      FField(std::move(aField)),
      IWDBImage(MakeControl<TIWDBImage>("IWDBImage")),
      iwfuPhoto(MakeControl<TIWFileUploader>("iwfuPhoto")),
      btnDelete(MakeControl<TIWButton>("btnDelete")),
      btnUpload(MakeControl<TIWButton>("btnUpload")) {
  Framework::IDS::TStateChange stateChange = FDataSource.OnStateChange();
  ChainEvent(stateChange, [this](TDataSetState state) { StateChange(state); });
  FDataSource.SetOnStateChange(stateChange);

  IWDBImage.Css = "form-control";
  IWDBImage.DataSource = &FDataSource;
  IWDBImage.DataField = FField;
  // Vector and metafile formats can carry script or exploit their renderers: pictures only.
  iwfuPhoto.Accept = ".bmp,.png,.tiff,.tif,.gif,.jpeg,.jpg,.ico";
  iwfuPhoto.Css = "visually-hidden";
  iwfuPhoto.OnAsyncUploadCompleted = [this](TIWCustomControl&, const TIWParams&) { UploadCompleted(); };
  btnDelete.Css = "btn btn-secondary rounded-pill";
  btnDelete.Caption = "Delete";
  btnDelete.ContentHTML = IconCaptionHTML("fa fa-trash", "Delete");
  // Clears the field in the data set at once; no list or buffer stands in between.
  btnDelete.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { FDataSource.FieldByName(FField).Clear(); };
  btnUpload.Css = "btn btn-secondary rounded-pill";
  btnUpload.Caption = "Upload";
  btnUpload.ContentHTML = IconCaptionHTML("fa fa-upload", "Upload");
  btnUpload.OnHTMLTag = [this](TIWHTMLTag& tag) {
    tag.AddStringParam("onclick", "document.getElementById(" + ScriptString(iwfuPhoto.HTMLName()) + ").click();");
  };
  SetTemplate("IWfrmDBImage.html");
  if (FDataSource.Active()) StateChange(FDataSource.State());
}

void TIWfrmDBImage::StateChange(TDataSetState state) {
  // Passing states change nothing on the buttons or the uploader.
  if (state != TDataSetState::Browse && state != TDataSetState::Edit && state != TDataSetState::Insert) return;
  const bool editing = state != TDataSetState::Browse;
  SetDisplay(btnUpload, editing);
  SetDisplay(btnDelete, editing);
  iwfuPhoto.Enabled = editing;
}

void TIWfrmDBImage::UploadCompleted() {
  if (iwfuPhoto.Files.empty()) return;
  // Only the first file counts, whatever else was sent. This is a reference into Files, so the
  // list may be cleared only after the last use of the bytes.
  const std::string& bytes = iwfuPhoto.Files.front().Bytes;
  if (RasterImageType(bytes)) {
    FDataSource.FieldByName(FField).SetAsBytes(TBytes(bytes.begin(), bytes.end()));
  } else {
    TIWSwal swal;
    swal.Title = Framework::Text(Framework::TTextId::ImageNotSupported);
    swal.Icon = TIWSwalType::sw_Error;
    swal.BtnConfirm.Show = true;
    Form().ExecuteJS(swal);
  }
  iwfuPhoto.Files.clear();
}
