// The User Reports and Deletion Log pages.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "analysis/StatsProxies.h"
#include "collab/FAdmin.h"
#include "collab/UserLVProxy.h"
#include "documents/wp/PrintRtfReport.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ProjectDeleteLogRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/rtf/RtfWriter.h"

namespace {

// Dates as the report counts them: whole days since 30 December 1899.
double DayNumber(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }
// The inverse of DayNumber. The cast drops any part of a day, so both 2.0 and 2.75 give 1 January
// 1900.
QDate DateOfDay(double day) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(day)); }

// True when the button pressed is the one named in `answer`. Callers either pass Yes and act on
// true, or pass No and stop on true, so read the second argument before changing a condition.
bool Answered(const std::string& question, QMessageBox::StandardButton answer) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == answer;
}

void AdminNotice(const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

}  // namespace

// ---- User Reports ----------------------------------------------------------------

void TAdministrationForm::TakeBillingSettings() {
  // The values are copied into the directory, so they go stale when the configuration changes;
  // ServerConfigHook calls this again for that reason. fDirectory must exist by now.
  const TServerConfig& config = fClient.ServerConfig;
  fDirectory->Billing = TBillingSettings{config.BillingUnitMinutes, config.CurrencySymbol, config.BillingDecimals};
}

// The client's configuration changed: the report's charges follow.
void TAdministrationForm::ServerConfigHook(void* sender, int32_t, intptr_t, const std::string&) {
  // Notices from other senders are ignored, as are changes that come before the directory has been
  // made.
  if (sender != &fClient.ServerConfig || !fDirectory) return;
  TakeBillingSettings();
  // The new settings have to be in place before this, since the refresh is what brings them into
  // the report. Without a reported user there is nothing to redo.
  if (fUserStats && fUserStats->Report.UserId > 0) fUserStats->Refresh();
}

void TAdministrationForm::lvStatsUsersSelectItem() {
  const int32_t user = fStatsUsers->GetSelectedId();
  // Losing the selection keeps the last report on show, and the print button stays as it was.
  if (user <= 0) return;
  fUserStats->SetUser(user);
  btnPrintReport->setEnabled(true);
}

// Ticking the box applies the dates already in the pickers at once. Unticking it passes 0 for both
// ends, which stands for no date range.
void TAdministrationForm::chkDateRangeClick() {
  const bool range = chkDateRange->isChecked();
  datePickStart->setEnabled(range);
  datePickEnd->setEnabled(range);
  // The end is the day after the one picked, so that the last day counts in full. With 1 January
  // 1900 in both pickers the period runs from 2 to 3, one whole day.
  if (range)
    fUserStats->SetPeriod(DayNumber(datePickStart->date()), DayNumber(datePickEnd->date()) + 1);
  else
    fUserStats->SetPeriod(0, 0);
}

void TAdministrationForm::datePickStartOnCloseUp() {
  if (!chkDateRange->isChecked()) return;
  // Equal dates are accepted, as they make a period of one day.
  if (datePickStart->date() > datePickEnd->date()) {
    MessageDlg("Start date must be before the specified end date", TMsgDlgType::Error, QMessageBox::Ok);
    // The rejected date was never passed to SetPeriod, so the period still in force supplies the
    // earlier start date.
    datePickStart->setDate(DateOfDay(fUserStats->Stats.PeriodStart));
    datePickStart->setFocus();
    return;
  }
  fUserStats->SetPeriod(DayNumber(datePickStart->date()), DayNumber(datePickEnd->date()) + 1);
}

void TAdministrationForm::datePickEndOnCloseUp() {
  if (!chkDateRange->isChecked()) return;
  // The mirror of the test in datePickStartOnCloseUp; again equal dates pass.
  if (datePickEnd->date() < datePickStart->date()) {
    MessageDlg("End date must be after the specified start date", TMsgDlgType::Error, QMessageBox::Ok);
    datePickEnd->setDate(DateOfDay(fUserStats->Stats.PeriodEnd));
    datePickEnd->setFocus();
    return;
  }
  fUserStats->SetPeriod(DayNumber(datePickStart->date()), DayNumber(datePickEnd->date()) + 1);
}

void TAdministrationForm::btnPrintReportClick() {
  // Printed by the report printer through its print dialog; a failure is
  // reported by it.
  QPrinter printer(QPrinter::HighResolution);
  PrintRtfReport(WriteRtf(*richUserStats->document()).toStdString(), printer, this);
}

void TAdministrationForm::menuUserStatsPopup() { miUserStatsCopy->setEnabled(richUserStats->textCursor().hasSelection()); }

// ---- Deletion Log ----------------------------------------------------------------

void TAdministrationForm::DeleteLogFolderFilter(const TEnumFolder& node, int32_t& state) {
  // Asked of the parent, not of the node itself, so what counts is whether the node lies inside a
  // user's home.
  const bool inHome = fClient.Folders.GetHomeUserId(node.ParentId) != 0;
  switch (node.Kind) {
    case fkTop0:
      state = fsGrey;
      break;
    case fkTop1:
    case fkSearchResults:
    case fkScrapbook:
    case fkPersonal:
      state = fsHidden;
      break;
    case fkBriefcase:
    case fkFolder:
      state = inHome ? fsCarrier : fsSelectable;
      break;
    case fkProject:
      // The right to modify project access is looked up only for projects outside the homes; &&
      // skips it for the rest.
      state = !inHome && fClient.Permissions.CanModify(fClient.GetUserId(), node.Id, pcProjectAccess) ? fsSelectable
                                                                                                       : fsCarrier;
      break;
    default:
      state = fsCarrier;
      break;
  }
}

const TEnumFolder* TAdministrationForm::DeleteLogNode() const {
  // Null both before the tree exists and while nothing is selected, so every caller tests the
  // result.
  return fDeleteLogTree ? fDeleteLogTree->GetSelected() : nullptr;
}

void TAdministrationForm::tvProjectsDeleteLogChange() {
  const TEnumFolder* node = DeleteLogNode();
  fDeleteLog->SetProject(node);
  // Selecting a node enables the button only for a deleted project or scrapbook. For single items
  // in a node that still exists, rvProjectsDeletLogClick enables it once rows are selected.
  btnUndeleteItem->setEnabled(node && node->IsDeleted() && (node->Kind == fkProject || node->Kind == fkScrapbook));
}

void TAdministrationForm::rvProjectsDeletLogClick() {
  if (fDeleteLog->SelectedCount() > 0) btnUndeleteItem->setEnabled(true);
}

// The button has two uses. If the selected node is itself deleted, the whole node is restored and
// any selected rows are ignored; otherwise the selected rows of the log are restored.
void TAdministrationForm::btnUndeleteItemClick() {
  const TEnumFolder* node = DeleteLogNode();
  if (!node) return;
  if (node->IsDeleted()) {
    // Taken before the question, because the node pointer may not outlast the events handled while
    // the message box waits.
    const int32_t id = node->Id;
    if (!Answered(fmt::sprintf("Undelete project '%s'?", node->Name), QMessageBox::No)) fClient.FolderDelete(id, 0);
    return;
  }
  if (Answered(fmt::sprintf("Undelete %d selected item(s)?", fDeleteLog->SelectedCount()), QMessageBox::No)) return;
  if (fDeleteLog->SelectedCount() == 0)
    AdminNotice("Select project item(s) to undelete");
  else
    fDeleteLog->UndeleteSelected();
}

void TAdministrationForm::miDeletedItemsPermDeleteClick() {
  if (Answered(fmt::sprintf("Permanently delete %d selected item(s)?", fDeleteLog->SelectedCount()), QMessageBox::No))
    return;
  if (fDeleteLog->SelectedCount() == 0)
    AdminNotice("Delete items to permanently delete");
  else
    fDeleteLog->DeleteSelected();
}

void TAdministrationForm::miDeleteItemsChooseColumnsClick() {
  TColumnEditorForm editor(this);
  // The editor gets the address of the log's own column list, not a copy, so nothing is copied
  // back after it closes.
  editor.SetColumnListProps(&fDeleteLog->Columns);
  RunModal(&editor);
}

void TAdministrationForm::menuDeletedItemsPopup() {
  const bool rows = fDeleteLog->SelectedCount() > 0;
  miDeletedItemsUndelete->setEnabled(rows);
  miDeletedItemsPermDelete->setEnabled(rows);
}

void TAdministrationForm::menuDeleteFromTreePopup() {
  const TEnumFolder* node = DeleteLogNode();
  miTVUndelete->setEnabled(node && node->IsDeleted());
  // Unlike undeleting, this depends on the kind alone: a project or folder qualifies whether or
  // not it is marked as deleted.
  miTVPermanentlyDelete->setEnabled(node && (node->Kind == fkProject || node->Kind == fkFolder));
}

void TAdministrationForm::miTVUndeleteClick() {
  const TEnumFolder* node = DeleteLogNode();
  if (!node || !node->IsDeleted()) return;
  const int32_t id = node->Id;
  // Both texts take the name through one %s, so either can go to the same sprintf call; keep that
  // so when rewording them.
  const char* question = IsProjectKind(node->Kind) ? "Undelete project '%s'?" : "Undelete folder '%s'?";
  if (Answered(fmt::sprintf(question, node->Name), QMessageBox::Yes)) fClient.FolderDelete(id, 0);
}

void TAdministrationForm::miTVPermanentlyDeleteClick() {
  const TEnumFolder* node = DeleteLogNode();
  if (!node) return;
  const int32_t id = node->Id;
  const char* question =
      IsProjectKind(node->Kind) ? "Permanently delete the %s project?" : "Permanently delete the %s folder?";
  // The second argument of FolderDelete picks the action: 2 deletes for good here, while the
  // undelete commands pass 0.
  if (Answered(fmt::sprintf(question, node->Name), QMessageBox::Yes)) fClient.FolderDelete(id, 2);
}
