/*
 * Shows the projects in the client's briefcase and lets the user open, delete or export the
 * selected one. An adapter fills the view from the client's list and answers which item is
 * selected; the menu, a double click, the Delete key and the export button all lead to handlers
 * that ask it first. Opening is only posted to the hub, deleting goes to the client, and exporting
 * runs a dialog whose choices StartExport hands to the jobs.
 */
#include "documents/exchange/FBriefcase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <fmt/printf.h>

#include "core/ohooks.h"
#include "core/records/BriefcaseList.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FExportProject.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/BriefcaseRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CTipBox.h"
#include "ui/forms/GreyedForGood.h"

namespace {
// A client with a hub of its own is served there, others on the main hub; the adapter and the open
// request must use the same one.
THooks& HubOf(TBrowserClient& client) { return client.OwnHub() ? *client.OwnHub() : *MainHub(); }
}  // namespace

// The jobs are borrowed and may be null, which turns exporting off; otherwise they must outlive
// the window.
TBriefcaseForm::TBriefcaseForm(TBrowserClient& client, IExportJobs* jobs, QWidget* owner)
    : TBaseForm(owner), fClient(client), fJobs(jobs), fHub(HubOf(client)) {
  setObjectName("BriefcaseForm");
  setWindowTitle(QStringLiteral("My Briefcase"));
  setToolTip(QStringLiteral("Use your briefcase to collaborate on projects from other users"));
  SetSizeable(true);
  setModal(false);

  auto* column = new QVBoxLayout(this);
  tbBriefcase = new TTipBox(this);
  tbBriefcase->setObjectName("tbBriefcase");
  tbBriefcase->SetTitle(QStringLiteral("Briefcase Projects"));
  tbBriefcase->SetText(QStringLiteral(
      "Projects you have imported into your personal briefcase are listed below - along with their original source "
      "server.\r\n\r\nUse your briefcase to collaborate on projects exported by other users.  When finished, click "
      "Export to save or email your changes for importing back into the original project."));
  tbBriefcase->setMinimumHeight(96);
  column->addWidget(tbBriefcase);
  lblBriefcases = new QLabel(QStringLiteral("Projects in your briefcase"), this);
  lblBriefcases->setObjectName("lblBriefcases");
  column->addWidget(lblBriefcases);
  rvBriefcases = new TReportView("rvBriefcases", this);
  rvBriefcases->setToolTip(QStringLiteral("Right-click for menu options"));
  // Makes the view emit customContextMenuRequested, which is connected below to show the menu.
  rvBriefcases->setContextMenuPolicy(Qt::CustomContextMenu);
  // Key presses of the view pass through eventFilter before the view handles them.
  rvBriefcases->installEventFilter(this);
  column->addWidget(rvBriefcases, 1);

  pmBriefcase = new QMenu(this);
  pmBriefcase->setObjectName("pmBriefcase");
  miOpen = pmBriefcase->addAction(QStringLiteral("Open"));
  miOpen->setObjectName("miOpen");
  miOpen->setStatusTip(QStringLiteral("Open this briefcase project for editing"));
  miDelete = pmBriefcase->addAction(QStringLiteral("&Delete..."));
  miDelete->setObjectName("miDelete");
  miDelete->setStatusTip(QStringLiteral("Delete the selected project from your briefcase"));
  miProperties = pmBriefcase->addAction(QStringLiteral("Properties..."));
  miProperties->setObjectName("miProperties");
  miProperties->setStatusTip(QStringLiteral("View the properties of the selected project"));
  HoldGreyedForGood("briefcase", miProperties);

  auto* buttons = new QHBoxLayout;
  btnExport = new QPushButton(QStringLiteral("&Export Project Changes..."), this);
  btnExport->setObjectName("btnExport");
  btnExport->setToolTip(
      QStringLiteral("Click to save or email a selected briefcase journal file, for return to its original source"));
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName("btnClose");
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  btnExport->setEnabled(jobs != nullptr);
  buttons->addWidget(btnExport);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  column->addLayout(buttons);

  connect(miOpen, &QAction::triggered, this, &TBriefcaseForm::OpenSelected);
  connect(miDelete, &QAction::triggered, this, &TBriefcaseForm::DeleteSelected);
  connect(btnExport, &QPushButton::clicked, this, &TBriefcaseForm::ExportSelected);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  BindHelpButton(btnHelp);
  // Group rows stand for no project, so a double click on one opens nothing.
  connect(rvBriefcases, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (rvBriefcases->ReportModel() && !rvBriefcases->ReportModel()->IsGroupRow(index)) OpenSelected();
  });
  // The view reports the position in its viewport's coordinates, so it is the viewport that maps
  // it to the screen.
  connect(rvBriefcases, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmBriefcase->popup(rvBriefcases->viewport()->mapToGlobal(at)); });

  fAdapter = std::make_unique<TBriefcaseRVProxy>(rvBriefcases, &fHub);
  fAdapter->SetData(&fClient.Briefcase);
  fAdapter->SetUser(fClient.GetUserId());
  resize(560, 400);
}

// The adapter was given the view, a child that the base destructor deletes, so it goes while the
// view still exists.
TBriefcaseForm::~TBriefcaseForm() { fAdapter.reset(); }

bool TBriefcaseForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rvBriefcases && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the bare key counts: with a modifier held, the event goes on to the usual handling.
    // Returning true keeps the view from seeing the key as well.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      DeleteSelected();
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

// Null means the user has already been told, so callers just return.
const TBriefcaseItem* TBriefcaseForm::SelectedOrSay() const {
  const TBriefcaseItem* item = fAdapter->Selected();
  if (!item) MessageDlg("Select a project first", TMsgDlgType::Error, QMessageBox::Ok);
  return item;
}

void TBriefcaseForm::OpenSelected() {
  // Posts the id rather than the item, so the receiver does not depend on this pointer staying
  // valid.
  if (const TBriefcaseItem* item = SelectedOrSay()) fHub.PostFrom(this, kOpenBriefcaseProject, item->Id);
}

void TBriefcaseForm::DeleteSelected() {
  const TBriefcaseItem* item = SelectedOrSay();
  if (!item) return;
  // Taken before the question: other events run while the box is open and may change the list, so
  // the item must not be read after it.
  const int32_t id = item->Id;
  if (MessageDlg(fmt::sprintf("Delete briefcase project %s", item->SourceProjectName), TMsgDlgType::Confirmation,
                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
    fClient.BriefcaseDelete(id);
}

void TBriefcaseForm::ExportSelected() {
  // The jobs are tested first, so without them no message asks for a selection that could lead
  // nowhere.
  const TBriefcaseItem* selected = fJobs ? SelectedOrSay() : nullptr;
  if (!selected) return;
  // The list may change while the dialog is open: the dialog works on a copy.
  const TBriefcaseItem item(*selected);
  // Declared after the copy, so the dialog is destroyed before the item it was set up with.
  TExportForm form(fClient, this);
  if (SmtpServer) form.SmtpServer = SmtpServer();
  form.SetBriefcase(item);
  // Cancelling starts nothing; the jobs cannot be null here, since the selection above is null
  // without them.
  if (RunModal(&form) == QDialog::Accepted) StartExport(form, *fJobs);
}
