/*
 * Keeps the attachment list of one record in memory and ties it to a data set, a file uploader and
 * a table drawn in the browser. State changes of the data set load FList from the field, uploads
 * and deletions alter FList, and the data set's update event writes it back as text. The browser
 * fetches the rows through the registered callback and sends a row's index back with a click. That
 * index is a position in FList, so whatever changes the list must also reload the table.
 */
#include "Attachments.frm.IW.h"

#include "DataTable.Init.Common.h"
#include "IWUtilsEx.h"

#include <Framework.Texts.h>
#include <WebEscape.h>
#include <WebEvents.h>
#include <WebMime.h>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* TableId = "tbAttachments";
constexpr const char* DataCallback = "GetDataAttachments";

// Caption is set besides the HTML content because DataTable() later reads Caption and Css from the
// button to draw the same action in each row.
TIWButton& StyleButton(TIWButton& button, const char* css, const char* caption, const char* icon) {
  button.Css = css;
  button.Caption = caption;
  button.ContentHTML = IconCaptionHTML(icon, caption);
  return button;
}

// A blob is taken byte for byte, without any character set conversion. SetFieldText makes the same
// distinction by type, so text written by one is read back unchanged by the other.
std::string FieldText(TField& field) {
  if (field.DataType() != TFieldType::Blob) return field.AsString();
  const TBytes bytes = field.AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void SetFieldText(TField& field, const std::string& text) {
  if (field.DataType() == TFieldType::Blob)
    field.SetAsBytes(TBytes(text.begin(), text.end()));
  else
    field.SetAsString(text);
}

}  // namespace

std::string AttachmentListText(const std::vector<std::string>& aList) {
  std::string text;
  // The break is a terminator, not a separator: an empty list gives empty text, and "a", "b" give
  // "a\r\nb\r\n". An entry must not contain a line break itself, or AttachmentListOf would read it
  // as two.
  for (const std::string& line : aList) text += line + "\r\n";
  return text;
}

std::vector<std::string> AttachmentListOf(const std::string& aText) {
  std::vector<std::string> list;
  std::size_t pos = 0;
  while (pos < aText.size()) {
    const std::size_t end = aText.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      list.push_back(aText.substr(pos));
      break;
    }
    list.push_back(aText.substr(pos, end - pos));
    // CR LF counts as one break, a lone CR or LF as one too. For "a\r\n\r\nb" the position goes 0,
    // 3, 5 and the list is "a", "", "b": empty lines inside the text are kept. With a CR as the
    // very last character, compare sees only one character, finds no match and the step is 1.
    pos = end + (aText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return list;
}

TIWfrmAttachments::TIWfrmAttachments(TWebComponent* aOwner, Framework::IDS& aDataSource, std::string aField)
    : TIWFrameBase(aOwner, "frmAttachments"),
      FCloudController(std::make_unique<Framework::TCloudAttachmentController>()),
      FFileController(std::make_unique<Framework::TFileAttachmentController>()),
      FDataSource(aDataSource),
      FField(std::move(aField)),
      lbAttachments(MakeControl<TIWLabel>("lbAttachments")),
      iwfuAttachments(MakeControl<TIWFileUploader>("iwfuAttachments")),
      btnAttachmentsUpload(MakeControl<TIWButton>("btnAttachmentsUpload")),
      btnAttachmentsDownload(MakeControl<TIWButton>("btnAttachmentsDownload")),
      btnAttachmentsDelete(MakeControl<TIWButton>("btnAttachmentsDelete")) {
  // The present handler is fetched, extended and set again, so that the frame joins the handlers
  // of the data set instead of taking their place.
  Framework::IDS::TStateChange stateChange = FDataSource.OnStateChange();
  ChainEvent(stateChange, [this](TDataSetState state) { StateChange(state); });
  FDataSource.SetOnStateChange(stateChange);
  Framework::IDS::TUpdateData updateData = FDataSource.OnUpdateData();
  ChainEvent(updateData, [this] { UpdateData(); });
  FDataSource.SetOnUpdateData(updateData);

  Form().RegisterCallBack(DataCallback, [this](const TIWParams&) { Form().CallbackResponse = GetDataAttachments(); });

  lbAttachments.Caption = "Attachments";
  // The uploader has no button of its own: the upload button opens its file chooser.
  iwfuAttachments.Css = "visually-hidden";
  iwfuAttachments.OnAsyncUploadCompleted = [this](TIWCustomControl&, const TIWParams&) { UploadCompleted(); };
  StyleButton(btnAttachmentsUpload, "btn btn-secondary rounded-pill", "Upload File", "fa fa-upload");
  btnAttachmentsUpload.OnHTMLTag = [this](TIWHTMLTag& tag) {
    tag.AddStringParam("onclick", "document.getElementById(" + ScriptString(iwfuAttachments.HTMLName()) + ").click();");
  };
  // Download and delete are drawn by the table in each row; their clicks come here.
  StyleButton(btnAttachmentsDownload, "btn m-1", "Download", "fa fa-download");
  btnAttachmentsDownload.LockOnAsyncEvents = true;
  btnAttachmentsDownload.OnAsyncClick = [this](TIWCustomControl&, const TIWParams& p) { DownloadClick(p); };
  StyleButton(btnAttachmentsDelete, "btn m-1", "Delete", "fa fa-trash");
  btnAttachmentsDelete.LockOnAsyncEvents = true;
  btnAttachmentsDelete.OnAsyncClick = [this](TIWCustomControl&, const TIWParams& p) { DeleteClick(p); };

  // Tag names match in any letter case; an unknown tag yields empty text. The cast to unsigned
  // char is needed because std::tolower is undefined for negative values.
  OnUnknownTag = [this](const std::string& tag) {
    std::string lower = tag;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "datatable" ? DataTable() : std::string();
  };
  SetTemplate("IWfrmAttachments.html");
  // A data set that is already open reports no change for the state it is in, so the frame applies
  // that state itself. This comes last because it uses the controls set up above.
  if (FDataSource.Active()) StateChange(FDataSource.State());
}

TIWfrmAttachments::~TIWfrmAttachments() = default;

void TIWfrmAttachments::ShowState(TDataSetState state) {
  const bool editing = state != TDataSetState::Browse;
  SetDisplay(btnAttachmentsUpload, editing);
  // Uploads and deletions belong to editing; outside it the server refuses them too.
  iwfuAttachments.Enabled = editing;
  btnAttachmentsDelete.Enabled = editing;
}

void TIWfrmAttachments::StateChange(TDataSetState state) {
  // Passing states leave the buttons and the list as they are.
  if (state != TDataSetState::Browse && state != TDataSetState::Edit && state != TDataSetState::Insert) return;
  ShowState(state);
  // Reading the field again replaces whatever the list held. After a cancel this drops pending
  // changes; for a post it means that UpdateData must have written the list before the data set
  // returns to browse state.
  FList = AttachmentListOf(FieldText(FDataSource.FieldByName(FField)));
}

void TIWfrmAttachments::UpdateData() { SetFieldText(FDataSource.FieldByName(FField), AttachmentListText(FList)); }

// Files are stored and listed one at a time, and a refusal ends the loop. When the second of three
// files is refused, the first stays in the list, the third is not tried, and the user sees the
// refusal's message.
void TIWfrmAttachments::UploadCompleted() {
  try {
    for (const TUploadedFile& file : iwfuAttachments.Files)
      FList.push_back(FCloudController->Store(file.FileName, file.Bytes));
  } catch (const Framework::EAttachmentRefused& e) {
    TIWSwal swal;
    swal.Title = e.what();
    swal.Icon = TIWSwalType::sw_Error;
    swal.BtnConfirm.Show = true;
    Form().ExecuteJS(swal);
  }
  // Emptied so that the next completed upload does not store these files again. The reload below
  // also runs after a refusal, since earlier files of the same batch may have joined the list.
  iwfuAttachments.Files.clear();
  ReloadDataTable(Form(), TableId, true);
}

std::size_t TIWfrmAttachments::IndexParam(const TIWParams& params) const {
  const std::string text = params.Value("index");
  std::size_t index = 0;
  // At most nine digits are accepted, so the largest value, 999999999, fits even a 32-bit size_t.
  // The loop computes a meaningless index for other text, but the digits flag rejects it before
  // the index is used.
  bool digits = !text.empty() && text.size() < 10;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    index = index * 10 + std::size_t(c - '0');
  }
  if (!digits || index >= FList.size()) throw std::out_of_range("List index out of bounds (" + text + ")");
  return index;
}

void TIWfrmAttachments::DeleteClick(const TIWParams& params) {
  // IndexParam throws before anything is erased when the index is bad. Later entries move down by
  // one: after deleting entry 1 of three, the former entry 2 is entry 1, which the rows in the
  // browser learn only from the reload.
  FList.erase(FList.begin() + std::ptrdiff_t(IndexParam(params)));
  ReloadDataTable(Form(), TableId, true);
}

void TIWfrmAttachments::DownloadClick(const TIWParams& params) {
  const std::string& uri = FList[IndexParam(params)];
  // The table shows the button only on cloud rows, but the click is a request of its own, so
  // ownership is tested here again. Other entries are passed over silently.
  if (!FCloudController->Owns(uri)) return;
  const std::string fileName = FCloudController->FileName(uri);
  const std::string bytes = FCloudController->Load(uri);
  TIWApplication& application = *Form().WebApplication();
  std::string url;
  // The call fills url as well as giving the place for the bytes, so it must come before the
  // window is opened. The file name is escaped below because it travels as a query value.
  application.Cache().NewCacheStream(MimeTypeOfFile(fileName), &Form(), TCacheType::OneTime, url) = bytes;
  NewWindowEx(application, url + "?f=" + UrlComponent(fileName));
}

std::string TIWfrmAttachments::GetDataAttachments() const {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < FList.size(); ++i) {
    // The cloud controller is asked first, so an entry that both would own counts as a cloud file.
    const Framework::TAttachmentController* controller = nullptr;
    if (FCloudController->Owns(FList[i]))
      controller = FCloudController.get();
    else if (FFileController->Owns(FList[i]))
      controller = FFileController.get();
    if (!controller) continue;
    nlohmann::ordered_json row;
    // The position in FList, not in the rows: if entry 1 of three has no controller, the rows
    // carry 0 and 2, and a click on the second row still reaches the right entry.
    row["index"] = i;
    try {
      row["filename"] = controller->FileName(FList[i]);
    } catch (const std::runtime_error&) {
      // A line naming no stored file (edited by hand, file removed) still shows, so it can be deleted.
      row["filename"] = FList[i];
    }
    row["cloud"] = controller == FCloudController.get();
    rows.push_back(std::move(row));
  }
  // Replacing invalid UTF-8 keeps a single badly encoded file name from making dump throw and
  // leaving the table without data.
  return nlohmann::ordered_json{{"data", std::move(rows)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TIWfrmAttachments::DataTable() const {
  using namespace DataTable::Init;
  using namespace DataTable::Init::Common;
  TDataTableInit table(TableId);
  table.TableCss = "display responsive w-100";
  TDataTableAjax ajax;
  ajax.CallbackName = DataCallback;
  table.Ajax = ajax.ToJavaScript();
  table.InitCompletes.push_back(NewInitCompleteTooltip());
  table.Info = false;
  table.Paging = false;
  table.ResponsiveType = "column";
  table.ResponsiveTarget = "tr";
  table.Searching = false;

  TDataTableColumn control;
  // This column shows no field of the row; it only carries the control that opens the details of a
  // row folded by the Responsive extension.
  control.Data = "null";
  control.ColumnClass = "dtr-control";
  control.AllowEmptyDefaultContent = true;
  control.Orderable = false;
  table.Columns.push_back(control);
  TDataTableColumn name;
  name.Caption = "File Name";
  name.Data = "filename";
  name.ColumnClass = "all dtr-ellipsis dtr-max-width-60";
  // The name is whatever the uploader called the file: shown as text, never as markup.
  name.Render = "DataTable.render.text()";
  table.Columns.push_back(name);

  TDataTableActionColumn actions;
  // A row action calls the asynchronous click of the matching button on the frame and passes the
  // row's "index", which ends in DownloadClick or DeleteClick. The returned reference is used
  // before the next action is added.
  const auto addAction = [&](const TIWButton& button, const char* icon) -> TDataTableAction& {
    TDataTableAction& action = actions.Add();
    action.CallbackName = button.HTMLName() + ".DoOnAsyncClick";
    action.Caption = button.Caption;
    action.Css = button.Css;
    action.WebFontClass = icon;
    action.ParamsField = "index";
    return action;
  };
  addAction(btnAttachmentsDownload, "fa fa-download").VisibleWhenField = "cloud";
  // The state is read when the table's tag is built; a later reload fetches rows, not columns.
  if (FDataSource.State() != TDataSetState::Browse) {
    TDataTableAction& remove = addAction(btnAttachmentsDelete, "fa fa-trash");
    remove.Confirmation = true;
    remove.ConfirmationTitle = Framework::Text(Framework::TTextId::Attachments);
    remove.ConfirmationText = Framework::Text(Framework::TTextId::DeleteAttachment);
  }
  actions.AddColumnTo(table);
  return table.ToDataTable();
}
