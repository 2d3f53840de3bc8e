#pragma once

#include "Frame.Base.IW.h"

#include <Framework.Attachments.h>
#include <Framework.DS.h>

#include <memory>
#include <string>
#include <vector>

// The attachments of a record: a table of its files with download and delete buttons, and an
// upload button. The record's blob field holds the files' URIs as text, one per line, each ended
// by CR LF. The frame keeps them as a list that follows the record: reloaded on every change into
// browse, edit or insert state and written back when the record is posted; uploads and deletions
// change only the list until then. An uploaded file is stored at once (also when the record is
// later cancelled). The page answers the table's requests through the callback
// "GetDataAttachments", and the table is "tbAttachments", so a page holds one such frame.
//
// The template (default "IWfrmAttachments.html") places lbAttachments, iwfuAttachments,
// btnAttachmentsUpload and the tag "datatable" for the table.
class TIWfrmAttachments : public TIWFrameBase {
public:
  // `aOwner` must be a web page (EIWAssertion otherwise); `aField` names the blob field.
  TIWfrmAttachments(TWebComponent* aOwner, Framework::IDS& aDataSource, std::string aField);
  ~TIWfrmAttachments() override;

  // The attachment URIs of the current record as the frame holds them.
  const std::vector<std::string>& List() const { return FList; }

  // {"data": [{"index": i, "filename": ..., "cloud": ...}]}: the entries of either controller, by
  // their position in the list; other entries are left out.
  std::string GetDataAttachments() const;
  // The table of attachments: its tag and the script making it a DataTables table.
  std::string DataTable() const;

private:
  void StateChange(TDataSetState state);
  void UpdateData();
  void UploadCompleted();
  void DeleteClick(const TIWParams& params);
  void DownloadClick(const TIWParams& params);
  std::size_t IndexParam(const TIWParams& params) const;
  void ShowState(TDataSetState state);

  std::unique_ptr<Framework::TCloudAttachmentController> FCloudController;
  std::unique_ptr<Framework::TFileAttachmentController> FFileController;
  Framework::IDS& FDataSource;
  std::string FField;
  std::vector<std::string> FList;

  TIWLabel& lbAttachments;
  TIWFileUploader& iwfuAttachments;
  TIWButton& btnAttachmentsUpload;
  TIWButton& btnAttachmentsDownload;
  TIWButton& btnAttachmentsDelete;
};

// The text of a string list: each line ended by CR LF. And back: lines split at CR LF, LF or CR,
// a last line break adding no empty line.
std::string AttachmentListText(const std::vector<std::string>& aList);
std::vector<std::string> AttachmentListOf(const std::string& aText);
