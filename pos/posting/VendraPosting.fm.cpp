/*
 * Shows the posting grid with its date range and totals, and leaves the decisions to the
 * controller. Each change takes the same path: the controller reloads its data set, then ShowDates
 * and ShowGrid bring the widgets back in line with it. A selection change only recomputes the
 * count and the total. Posting passes the selected record numbers and a progress window to the
 * controller. InstallPosting registers the form with the application and fills in services the
 * caller left out.
 */
#include "VendraPosting.fm.h"

#include <Confirmation.fm.h>
#include <DataGrid.h>
#include <ModuleRegistry.h>
#include <PosDialogs.h>
#include <ProgressScreen.fm.h>

#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The chrono types convert to plain numbers only explicitly, and month and day go through
// unsigned, hence the double casts here and the constructors in the reverse direction.
QDate ToQDate(TDate day) { return QDate(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day()))); }
TDate FromQDate(QDate day) {
  return TDate{std::chrono::year(day.year()), std::chrono::month(unsigned(day.month())), std::chrono::day(unsigned(day.day()))};
}

// The progress window as a posting run drives it.
class TProgressWindow : public IPostingProgress {
public:
  TProgressWindow(QWidget* owner, const std::string& title, const std::string& subtitle)
      : FWindow(new TfrmProgressScreen(owner)) {
    FWindow->setWindowTitle(QString::fromStdString(title));
    FWindow->SetTitle(title);
    FWindow->SetSubtitle(subtitle);
    FWindow->ResetProgress();
  }
  // The window may have been deleted already along with its Qt owner. QPointer is null then, and
  // deleting null does nothing.
  ~TProgressWindow() override { delete FWindow.data(); }
  void SetProgress(int current, int total) override {
    if (FWindow) FWindow->SetProgress(current, total);
  }
  void RunModal() override {
    // If Close has already come, showing the window would block for good, because no second close
    // follows.
    if (!FClosed && FWindow) FWindow->ShowModal();
  }
  void Close() override {
    // The flag is set even when the window is gone, so a later RunModal still returns at once.
    FClosed = true;
    if (FWindow) FWindow->SetModalResult(mrOk);
  }

private:
  QPointer<TfrmProgressScreen> FWindow;
  bool FClosed = false;
};

}  // namespace

std::unique_ptr<IPostingProgress> MakePostingProgressWindow(QWidget* owner, const std::string& title,
                                                            const std::string& subtitle) {
  return std::make_unique<TProgressWindow>(owner, title, subtitle);
}

TfrmVendraPosting::TfrmVendraPosting(QWidget* owner, TPostingServices services)
    : TBaseForm(owner), FController(std::move(services)) {
  setObjectName("frmVendraPosting");
  setWindowTitle("Vendra Posting");
  lblVendraPosting = new QLabel("Vendra Posting - Per Counter", this);
  lblPostingType = new QLabel("Per Counter Posting", this);
  lblInfo = new QLabel("All transactions within a counter session will be consolidated and posted together", this);
  edDateFrom = new QDateEdit(this);
  edDateTo = new QDateEdit(this);
  for (QDateEdit* edit : {edDateFrom, edDateTo}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("dd/MM/yyyy");
    // Fires for dates set by code as well as for the user's edits. FInitializing tells the two
    // apart.
    connect(edit, &QDateEdit::dateChanged, this, [this] { DateEditChanged(); });
  }
  btnPost = new QPushButton("Post [Space]", this);
  connect(btnPost, &QPushButton::clicked, this, [this] { btnPostClick(); });
  lblTotalAmount = new QLabel("0.00", this);
  lblSelectedCount = new QLabel(this);

  grPosting = new TDataGrid(this);
  grPosting->Setup({
                       {.Name = "POSTED", .FieldName = "POSTED", .Caption = "Posted?", .Width = 70,
                        .Kind = TGridColumnKind::Image,
                        .Image = [](const TGridCell& cell) -> std::string {
                          // The match is exact here: a value other than "Yes", including an empty
                          // one, shows the unposted image.
                          return cell.Record.AsString("POSTED") == "Yes" ? "VENDRAPOSTING_POSTED" : "VENDRAPOSTING_UNPOSTED";
                        }},
                       {.Name = "OPENATSTR", .FieldName = "OPENATSTR", .Caption = "Open At", .Width = 150},
                       {.Name = "CLOSEATSTR", .FieldName = "CLOSEATSTR", .Caption = "Close At", .Width = 150},
                       {.Name = "COUNTERNO", .FieldName = "COUNTERNO", .Caption = "Counter No", .Width = 120},
                       {.Name = "DOCNO", .FieldName = "DOCNO", .Caption = "Doc No", .Width = 260},
                       {.Name = "CASHIER", .FieldName = "CASHIER", .Caption = "Cashier", .Width = 120},
                       {.Name = "AMOUNT", .FieldName = "AMOUNT", .Caption = "Amount", .Width = 110,
                        .DisplayFormat = ",0.00;(,0.00)"},
                   },
                   {.MultiSelect = true});

  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel("Start Date", this));
  dates->addWidget(edDateFrom);
  dates->addWidget(new QLabel("End Date", this));
  dates->addWidget(edDateTo);
  dates->addStretch();
  dates->addWidget(new QLabel("Posting Method", this));
  dates->addWidget(new QLabel("Per Counter", this));
  dates->addWidget(btnPost);
  auto* totals = new QHBoxLayout;
  totals->addWidget(lblSelectedCount);
  totals->addStretch();
  totals->addWidget(new QLabel("Total", this));
  totals->addWidget(lblTotalAmount);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblVendraPosting);
  layout->addWidget(lblPostingType);
  layout->addWidget(lblInfo);
  layout->addLayout(dates);
  layout->addWidget(grPosting, 1);
  layout->addLayout(totals);

  // Comes after all the widgets are built, because the two calls that follow write into the date
  // edits, the grid and the labels.
  FController.Open();
  ShowDates();
  ShowGrid();
}

// The controller, and with it the data set, is destroyed before the base class deletes the child
// widgets. Detaching keeps the grid from pointing at a data set that no longer exists.
TfrmVendraPosting::~TfrmVendraPosting() { grPosting->SetDataSet(nullptr); }

void TfrmVendraPosting::ShowDates() {
  // Without the flag the first setDate would start a reload with half a range: moving from January
  // to March, a start of 1 March would meet the old end of 31 January and bring up the date
  // warning.
  FInitializing = true;
  edDateFrom->setDate(ToQDate(FController.DateFrom()));
  edDateTo->setDate(ToQDate(FController.DateTo()));
  FInitializing = false;
}

void TfrmVendraPosting::ShowGrid() {
  // The data set is the same object after each reload, so it is detached and attached again to
  // make the grid take up the new rows.
  grPosting->SetDataSet(nullptr);
  grPosting->SetDataSet(&FController.Grid());
  // A unique connection needs a member function: with a lambda Qt refuses to connect at all.
  connect(grPosting->View()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmVendraPosting::UpdateSelectionSummary, Qt::UniqueConnection);
  if (FController.Grid().RecordCount() > 0) grPosting->View()->scrollToTop();
  // Called directly because new rows can change the totals without a selection signal.
  UpdateSelectionSummary();
}

// The record numbers also move the data set's current record, since the controller visits each
// selected row to add up the amounts.
void TfrmVendraPosting::UpdateSelectionSummary() {
  const std::vector<int> rows = grPosting->SelectedRecNos();
  lblTotalAmount->setText(QString::fromStdString(FController.SelectedTotalText(rows)));
  lblSelectedCount->setText(QString::fromStdString(FController.SelectionText(rows)));
}

void TfrmVendraPosting::DateEditChanged() {
  if (FInitializing) return;
  FController.SetDates(FromQDate(edDateFrom->date()), FromQDate(edDateTo->date()));
  // The controller may have replaced a wrong range with the current month, so its dates are
  // written back into the edits.
  ShowDates();
  ShowGrid();
}

void TfrmVendraPosting::FilterByCounter(std::int64_t counterID) {
  FController.FilterByCounter(counterID);
  ShowDates();
  ShowGrid();
}

void TfrmVendraPosting::btnPostClick() {
  const std::vector<int> rows = grPosting->SelectedRecNos();
  // Lives until the end of this method, and so outlasts the posting thread, whose queued calls
  // hold a reference to it.
  TProgressWindow progress(this, "Vendra Posting", "Posting selected counter sessions...");
  try {
    FController.Post(rows, progress);
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // Runs on each way out of the posting, including a declined question or an error, so the grid
  // and the summary match the controller's data set again.
  ShowGrid();
}

void TfrmVendraPosting::keyPressEvent(QKeyEvent* event) {
  // Space arrives here only when the focused widget has not used it itself. It is consumed, so the
  // base form does not see it.
  if (event->key() == Qt::Key_Space) {
    btnPostClick();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

void InstallPosting(TPostingServices services) {
  // Defaults are set for these two functions only. ResendPendingEInvoices may stay empty, because
  // the controller tests it before a run calls it.
  if (!services.PostingService) services.PostingService = [] { return TPostingService(); };
  if (!services.Confirm)
    services.Confirm = [](const std::string& question) {
      TfrmConfirmation confirmation(nullptr, "Vendra Posting", question);
      confirmation.SetImage("QUESTION");
      return confirmation.ShowModal() == mrOk;
    };
  // The factory keeps its own copy of the services, so it can build forms long after this function
  // has returned, and each form gets a copy in turn.
  RegisterModuleForm(TModuleForm::mfPosting, [services](QWidget* owner, IMainWindow&) -> TBaseForm* {
    return new TfrmVendraPosting(owner, services);
  });
}
