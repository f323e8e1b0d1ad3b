/*
 * Builds the snapshot menus and carries out their commands on the client's project state. Slot
 * items are refilled each time a menu opens, and a click carries only a slot index, which is
 * looked up again in the current state. Saving changes the state first and then sends it, undoing
 * the change if it was not sent. Restoring copies the saved pages, closes the open tabs and loads
 * the copy. The autosave timer ticks once a minute and counts down to the next save of the resume
 * point.
 */
#include "browser/viewer/SnapshotCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <fmt/printf.h>

#include "browser/viewer/FNewSnapshot.h"
#include "browser/viewer/OpenTabs.h"
#include "core/OSettings.h"
#include "core/TextUtils.h"
#include "core/debug.h"
#include "core/records/UrlSnapshots.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"

namespace {

// Marks the slot items of a menu, so that a refill removes only them.
constexpr const char* kSlotProperty = "snapshotSlot";

// Minutes, with 0 for off. Each entry pairs by index with the caption below, so both arrays must
// change together.
const int kIntervals[] = {0, 5, 10, 30, 60};
const char* const kIntervalCaptions[] = {"Off", "5 minutes", "10 minutes", "30 minutes", "60 minutes"};

// Qt menus take a single "&" as a shortcut mark, so "R&D" has to be passed as "R&&D" to show
// correctly.
std::string DoubledAmpersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool Confirmed(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// Slots count from 0 in the code and from 1 on screen: slot 0 titled "R&D" reads "1 - R&&D". The
// page count decides first, so a slot without pages shows as unused even if it has a title.
std::string SnapshotSlotCaption(int slot, const TUrlSnapshot& snapshot) {
  std::string title = DoubledAmpersands(Trim(snapshot.Count() == 0 ? std::string("<Unused>") : snapshot.Title));
  if (title.empty()) title = "(Empty)";
  return fmt::sprintf("%d - %s", slot + 1, title);
}

TSnapshotCommands::TSnapshotCommands(TOpenTabs& tabs, IOpenTabsPort& frame, TBrowserClient& client,
                                     TSettings& settings, TStateWriter writeState, QWidget* owner)
    : fTabs(tabs), fFrame(frame), fClient(client), fSettings(settings), fWriteState(std::move(writeState)),
      fOwner(owner) {
  fSnapshots = std::make_unique<QMenu>(QStringLiteral("Spotkeeper Snapshots"));
  fSnapshots->setObjectName("miWindowsSnapshots");
  fSave = fSnapshots->addMenu(QStringLiteral("&Save Spotkeeper Snapshot"));
  fSave->setObjectName("miWindowsSnapshotSave");
  fSave->menuAction()->setStatusTip(QStringLiteral(
      "Save your currently open web page tab URLs for later recall - saved as your personal set for current project"));
  fRestore = fSnapshots->addMenu(QStringLiteral("&Restore  Spotkeeper Snapshot"));
  fRestore->setObjectName("miWindowsSnapshotRestore");
  fRestore->menuAction()->setStatusTip(QStringLiteral(
      "Restore the web page tab URLs previously saved as a snapshot - from your personal set for current project"));
  fProjectResume = fRestore->addAction(QStringLiteral("Project AutoResume"));
  fProjectResume->setObjectName("miWindowsSnapshotRestoreProjectAutoresume");
  fProjectResume->setStatusTip(QStringLiteral("Select to restore your last auto-saved web page tabs"));
  connect(fProjectResume, &QAction::triggered, this, [this] { RestoreProjectAutoResume(); });
  fRestore->addSeparator();
  fAutosave = fSnapshots->addMenu(QStringLiteral("Autosave Project Resume"));
  fAutosave->setObjectName("miWindowsSnapshotAutoSaveResume");
  fAutosave->menuAction()->setStatusTip(QStringLiteral("If Project Resume enabled, periodically update tab spotkeepers"));
  AddAutosaveItems();
  connect(fSnapshots.get(), &QMenu::aboutToShow, this, [this] { FillSnapshotMenus(); });
  connect(fAutosave, &QMenu::aboutToShow, this, [this] { CheckAutosaveInterval(); });

  // The menu bar's icon shows the same items.
  fIcon = std::make_unique<QMenu>();
  fIcon->setObjectName("miSnapshot");
  fIcon->menuAction()->setIcon(ProjectImages().Icon(kSnapshotIconImage));
  fIcon->menuAction()->setStatusTip(QStringLiteral("Review your Spotkeeper Snapshot options for this project"));
  fIcon->menuAction()->setToolTip(QStringLiteral("Review your Spotkeeper Snapshot options for this project"));
  // The actions are shared, not copied, and adding them passes no ownership. Both menus therefore
  // open the same submenus, and filling those once serves both.
  fIcon->addActions(fSnapshots->actions());
  connect(fIcon.get(), &QMenu::aboutToShow, this, [this] { FillSnapshotMenus(); });
  SetProjectOpen(false);

  // The timer is only prepared here; it first runs when StartAutoResume finds an interval other
  // than 0.
  fTimer = std::make_unique<QTimer>();
  fTimer->setInterval(kAutosaveTickMs);
  connect(fTimer.get(), &QTimer::timeout, this, [this] { AutosaveTick(); });
}

TSnapshotCommands::~TSnapshotCommands() = default;

void TSnapshotCommands::AddAutosaveItems() {
  fIntervals = new QActionGroup(fAutosave);
  fIntervals->setExclusive(true);
  for (size_t i = 0; i < std::size(kIntervals); ++i) {
    QAction* item = fAutosave->addAction(QString::fromLatin1(kIntervalCaptions[i]));
    item->setCheckable(true);
    // CheckAutosaveInterval compares this value with the setting to find the item to check.
    item->setData(kIntervals[i]);
    fIntervals->addAction(item);
    const int minutes = kIntervals[i];
    connect(item, &QAction::triggered, this, [this, minutes] { AutosaveIntervalClick(minutes); });
  }
}

void TSnapshotCommands::SetProjectOpen(bool open) { fIcon->menuAction()->setEnabled(open); }

void TSnapshotCommands::FillSnapshotMenus() {
  FillSlots(fSave, false, true);
  FillSlots(fRestore, true, false);
}

// Replaces the slot items and leaves the others, such as the AutoResume entry and its separator,
// in place. The loop walks the list returned by actions(), which is a copy, so removing items from
// the menu does not disturb it.
void TSnapshotCommands::FillSlots(QMenu* menu, bool disableUnused, bool save) {
  for (QAction* item : menu->actions())
    if (item->property(kSlotProperty).isValid()) {
      menu->removeAction(item);
      delete item;
    }
  TUrlSnapshots& snapshots = fClient.UserProject.Snapshots;
  // Empty slots are kept with the state from the next time it is sent.
  while (snapshots.Count() < kSnapshotSlots) snapshots.AddNew();
  // Goes by the real count, which may be above the minimum, so additional stored slots are offered
  // too.
  for (int slot = 0; slot < snapshots.Count(); ++slot) {
    const TUrlSnapshot& snapshot = *snapshots.GetItem(slot);
    QAction* item = menu->addAction(Q(SnapshotSlotCaption(slot, snapshot)));
    item->setProperty(kSlotProperty, slot);
    item->setData(slot);
    if (disableUnused && snapshot.Count() == 0) item->setEnabled(false);
    // Captures the index and not the snapshot's address, because the state may be replaced between
    // filling the menu and the click.
    connect(item, &QAction::triggered, this, [this, slot, save] {
      if (save) {
        SaveSnapshotClick(slot);
      } else {
        RestoreSnapshotClick(slot);
      }
    });
  }
}

void TSnapshotCommands::CheckAutosaveInterval() {
  // A setting that matches no item, such as 15, leaves all of them unchecked. setChecked does not
  // emit triggered, so this never restarts the countdown.
  for (QAction* item : fIntervals->actions()) item->setChecked(item->data().toInt() == fSettings.AutosaveResumeInterval);
}

bool TSnapshotCommands::SendState() {
  // A missing writer counts as not sent, just like a writer that returns false.
  if (fWriteState && fWriteState()) return true;
  DS("TSnapshotCommands.SendState: the state has not been received, not sent");
  return false;
}

void TSnapshotCommands::SaveSnapshotClick(int slot) {
  TUrlSnapshot* snapshot = fClient.UserProject.Snapshots.GetItem(slot);
  if (!snapshot) return ShowException(fmt::sprintf("%d snapshot does not exist", slot));
  // Only a slot that holds pages asks before it is overwritten; an unused one goes straight to the
  // title dialog.
  if (snapshot->Count() > 0 &&
      !Confirmed(fmt::sprintf("A snapshot titled \"%s\" already exists in this slot - overwrite it?",
                              DoubledAmpersands(snapshot->Title))))
    return;
  std::string title;
  {
    TNewSnapshotForm form(fOwner);
    form.SetTitle(snapshot->Title);
    if (RunModal(&form) != QDialog::Accepted) return;
    title = form.GetTitle();
  }
  // The dialog's loop may have replaced the state (another project opened).
  snapshot = fClient.UserProject.Snapshots.GetItem(slot);
  if (!snapshot) return ShowException(fmt::sprintf("%d snapshot does not exist", slot));
  // Kept for the undo below, since SaveSnapshot writes directly into the project state that
  // SendState sends.
  const TUrlSnapshot before = *snapshot;
  fTabs.SaveSnapshot(*snapshot);
  snapshot->Title = title;
  if (SendState()) return;
  // The slot shows what the server holds, not a snapshot that was never stored.
  *snapshot = before;
  MessageDlg(kSnapshotNotSaved, TMsgDlgType::Warning, QMessageBox::Ok);
}

void TSnapshotCommands::RestoreSnapshotClick(int slot) {
  if (!Confirmed("Close current windows and restore snapshot?")) return;
  // Looked up only after the question, whose event loop could have replaced the state and left an
  // earlier pointer dangling.
  const TUrlSnapshot* snapshot = fClient.UserProject.Snapshots.GetItem(slot);
  if (!snapshot) return ShowException(fmt::sprintf("%d snapshot does not exist", slot));
  const TUrlSnapshot pages = *snapshot;  // closing the tabs may run the event loop
  fFrame.CloseBrowsers();
  fTabs.LoadSnapshot(pages);
  AfterRestore();
}

void TSnapshotCommands::RestoreProjectAutoResume() {
  if (!Confirmed("Close current windows and restore project resume?")) return;
  // Copied before the tabs close, because an autosave tick in the event loop could overwrite the
  // resume point meanwhile.
  const std::string resume = fClient.UserProject.ResumeState;
  fFrame.CloseBrowsers();
  fTabs.RestoreAutoResumeUrls(resume);
  AfterRestore();
}

// Shared end of both restores. If no browser tab came back, for example from an empty resume
// point, the frame goes home before the first browser page is activated.
void TSnapshotCommands::AfterRestore() {
  if (fFrame.BrowserTabCount() == 0) fFrame.GoHome(kHomeWhenEmpty);
  fFrame.ActivatePage(kFirstBrowserPage);
}

void TSnapshotCommands::AutosaveIntervalClick(int minutes) {
  fSettings.AutosaveResumeInterval = minutes;
  StartAutoResume();
}

// Sets the countdown to a full interval, so picking a new interval in mid-count starts the wait
// over. An interval of 0 stops the timer.
void TSnapshotCommands::StartAutoResume() {
  fCountdown = fSettings.AutosaveResumeInterval;
  if (fSettings.AutosaveResumeInterval != 0) {
    fTimer->start();
  } else {
    fTimer->stop();
  }
}

void TSnapshotCommands::StopAutoResume() { fTimer->stop(); }

bool TSnapshotCommands::AutosaveRunning() const { return fTimer->isActive(); }

// With an interval of 5, four ticks leave 4, 3, 2 and 1 and return; the fifth reaches 0 and saves.
// The countdown restarts whether or not the state was sent, so the next attempt comes a full
// interval later.
void TSnapshotCommands::AutosaveTick() {
  if (--fCountdown > 0) return;
  fClient.UserProject.ResumeState = fTabs.SaveAutoResumeUrls();
  SendState();
  fCountdown = fSettings.AutosaveResumeInterval;
}
