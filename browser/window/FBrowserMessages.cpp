// The main window's messages, timers and hub events. Handlers whose logic
// belongs to the session classes forward to TWindowLogic; calls into windows
// that come later go through the placeholders of WindowSeams.h.
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <iterator>

#include "analysis/EncryptedPage.h"
#include "analysis/OSearchProxy.h"
#include "browser/chrome/BannerArea.h"
#include "browser/chrome/FSplash.h"
#include "browser/chrome/RemotePointerPanel.h"
#include "browser/chrome/TipOfTheDay.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/ports/NewProjectWizardPort.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/MessageDlgRequest.h"
#include "browser/window/SleepInhibitor.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowEvents.h"
#include "browser/window/WindowPanes.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowShell.h"
#include "browser/window/WindowViewer.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/UserGUI.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "ui/forms/WindowTimers.h"

namespace {

// Codes of the project limits: the user may delete old entries to go on.
constexpr int32_t kProjectLimitCodes[] = {2202, 2257};
// The server's refusal of posts (chat lines, alerts, forum posts, QuickShare
// pastes) sent faster than it takes them.
constexpr int32_t kPostsTooFastCode = 7908;

int32_t MessageSubCode(int32_t code) { return (code >> 8) & 0xFF; }

}  // namespace

// ---- messages ---------------------------------------------------------------

void TBrowserForm::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case WM_STARTUP:
      WMStartup();
      break;
    case WM_FREE_SPLASH:
      if (fSplash) {
        fSplash->close();
        fSplash->deleteLater();
        fSplash = nullptr;
      }
      break;
    case WM_CONNECTION_EVENT:
      ConnectionStep(static_cast<int32_t>(wParam), 0, {});
      break;
    case WM_WIZARD_AFTER_LOGON:
      WMWizardAfterLogon();
      break;
    case WM_REFRESH_STATUS:
      fLogic->UpdateActivity();
      break;
    case WM_NEW_PROJECT_WIZARD:
      RunNewProjectWizard(*this, static_cast<int32_t>(lParam), TWizardStart::Plain);
      break;
    case WM_IMPORT_PROJECT:
      Services().ShowImportWizard({});
      break;
    case WM_EXTRA_WINDOW:
      WMExtraWindow(wParam == 1, reinterpret_cast<QWidget*>(lParam));
      break;
    case WM_IMPORT_COMMAND_LINE_FILE:
      WMImportCommandLineFile();
      break;
    case WM_STATUS_PANEL_WIDTHS:
      if (fChrome) fChrome->UpdateStatusPanelWidths();
      break;
    case WM_DROP_DELIVERED:
      Services().DropDelivered(wParam);
      break;
    case WM_NEW_PROJECT_WIZARD_CREATE:
      RunNewProjectWizard(*this, static_cast<int32_t>(lParam), TWizardStart::Create);
      break;
    case WM_REFRESH_COMMENTS:
      if (fChrome) fChrome->Banner().RefreshComments();
      break;
    default:
      break;
  }
}

void TBrowserForm::CloseProject(int32_t nextProjectId) {
  fLogic->CloseProject(nextProjectId);
  if (nextProjectId != 0) OpenProject(nextProjectId);
}

void TBrowserForm::OpenProject(int32_t projectId) { fLogic->OpenProject(projectId); }

void TBrowserForm::ConnectionStep(int32_t code, intptr_t data, const std::string& text) {
  fLogic->ConnectionStep(code, data, text);
}

void TBrowserForm::TerminateRequested() {
  DS("TBrowserForm.TerminateRequested");
  fClosing = true;
  ConnectionStep(kStepLogoffAndClose, 0, {});
}

void TBrowserForm::WMExtraWindow(bool add, QWidget* window) {
  if (!window) return;
  auto it = std::find(fExtraWindows.begin(), fExtraWindows.end(), window);
  if (add) {
    if (it == fExtraWindows.end()) fExtraWindows.emplace_back(window);
  } else if (it != fExtraWindows.end()) {
    fExtraWindows.erase(it);
  }
}

void TBrowserForm::WMImportCommandLineFile() {
  if (fCommandLineFiles.Import.empty()) return;
  // The wizard runs modally: the list is emptied first, so that a repeat of
  // the message meanwhile finds nothing to import.
  const std::string file = fCommandLineFiles.Import.front();
  fCommandLineFiles.Import.clear();
  Services().ShowImportWizard(file);
}

// ---- timers -----------------------------------------------------------------

void TBrowserForm::TimerTick(uintptr_t id) {
  switch (id) {
    case kTimerProjectTime:
      fLogic->ReportProjectTime();
      break;
    case kTimerAccessWarning:
      fLogic->AccessTimeWarning();
      break;
    case kTimerAccessExpiry:
      fLogic->AccessTimeExpiry();
      break;
    case kTimerDefaultBrowser:
      Shell().DefaultBrowser.TimerTick();
      break;
    case kTimerInactivity:
      fLogic->InactivityCheck();
      break;
    case kTimerSiteItems:
      if (fViewerSide) fViewerSide->BlinkSiteItemsGlyph();
      break;
    case kTimerHoverTab:
      if (fViewerSide) fViewerSide->HoverTabTick();
      break;
    default:
      if (fChrome) fChrome->TimerTick(id);  // the banner area's timers
      break;
  }
}

// ---- platform events ----------------------------------------------------------

void TBrowserForm::WallClockChanged() {
  DS("TBrowserForm: the wall clock was changed");
  if (fChrome) fChrome->StopClocks();
}

void TBrowserForm::ParentShowing(bool opening) {
  if (!fChrome) return;
  fChrome->ShowStickyNotes(opening);
  fChrome->ShowClipPad(opening);
}

void TBrowserForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  const bool was = change->oldState() & Qt::WindowMinimized, now = windowState() & Qt::WindowMinimized;
  if (was != now) ParentShowing(!now);
  // Maximised, the status bar has no corner panel.
  HandleMessage(WM_STATUS_PANEL_WIDTHS, 0, 0);
}

void TBrowserForm::UpdateSleepInhibitor() {
  if (fSleepGuard) fSleepGuard->Update();
}

// ---- hub events, in subscription order ----------------------------------------

void TBrowserForm::ShowErrorEvent(int32_t, intptr_t, const std::string& text) {
  // What the status bar said was under way ("Opening project ...") has ended.
  if (fChrome) fChrome->SetStatusText({});
  TDoErrorRec rec;
  if (!StrToErrorRec(text, rec)) {
    DS("TBrowserForm.ShowErrorEvent: unreadable error record");
    return;
  }
  const bool limit = std::find(std::begin(kProjectLimitCodes), std::end(kProjectLimitCodes), rec.Code) !=
                     std::end(kProjectLimitCodes);
  if (limit) {
    // Only an open project has old entries to delete, and one question at a time.
    if (fCurrentProjectId == 0 || fLimitBox) return;
    ShowBox(TBoxKind::Question, fmt::sprintf("Error %d: %s", rec.Code, rec.Text));
    fLimitBox = fLastBoxWidget;
    const int32_t code = rec.Code;
    connect(fLimitBox, &QMessageBox::finished, this, [this, code](int result) {
      if (result == QMessageBox::Yes) ShowDeleteOldEntries(*this, code);
    });
    return;
  }
  if (rec.Code == kPostsTooFastCode) {
    // One box says it: the refusals of the rest of a burst add nothing.
    if (fPaceBox) return;
    ShowBox(TBoxKind::Error, fmt::sprintf("Error %d: %s", rec.Code, rec.Text));
    fPaceBox = fLastBoxWidget;
    return;
  }
  if (rec.Flags & erfInformation)
    ShowBox(TBoxKind::Information, rec.Text);
  else
    ShowBox(TBoxKind::Error, fmt::sprintf("Error %d: %s", rec.Code, rec.Text));
}

void TBrowserForm::ServerErrorEvent(int32_t, intptr_t, const std::string& text) {
  TDoErrorRec rec;
  if (!StrToErrorRec(text, rec)) {
    DS("TBrowserForm.ServerErrorEvent: unreadable error record");
    return;
  }
  ReportError(rec);
}

void TBrowserForm::ModalStateEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->ModalStateEvent(code, data, text);
  if (data > 0) {
    // The windows go disabled as the event loop next turns (a modal loop's
    // first turn handles posted events before input): a bracket around work
    // that ends in this turn (closing the tabs, opening a page) takes no
    // input anyway, and disabling and enabling every window again, each
    // widget, menu and action of it, held the loop for tens of ms. The
    // windows are those EnterModalState would take now.
    if (fModalDepth == 0) {
      QMetaObject::invokeMethod(
          this,
          [this, windows = ModalStateWindows()] {
            if (fModalDepth > 0 && fModalState.Disabled.empty()) EnterModalState(fModalState, windows);
          },
          Qt::QueuedConnection);
    }
    fModalDepth += static_cast<int>(data);
    if (TraceOn) DSA("TBrowserForm.ModalState(%d) depth=%d", static_cast<int>(data), fModalDepth);
  } else if (data < 0 && fModalDepth > 0) {
    fModalDepth = std::max(0, fModalDepth + static_cast<int>(data));
    if (TraceOn) DSA("TBrowserForm.ModalState(%d) depth=%d", static_cast<int>(data), fModalDepth);
    if (fModalDepth == 0) {
      LeaveModalState(fModalState);
      // A project deleted elsewhere while a form asked closes now.
      if (TWindowProjects* projects = Projects()) projects->CloseIfDeletedElsewhere();
    }
  }
}

void TBrowserForm::UserBusyEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->UserBusyEvent(code, data, text);
}

void TBrowserForm::ConnectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (sender && sender == fConnection.get()) ConnectionStep(code, data, text);
}

void TBrowserForm::ServerConfigEvent(int32_t, intptr_t, const std::string& text) {
  if (!fClient) return;
  TServerConfig& config = fClient->ServerConfig;
  if (!LoadBlockFromStr(text, TServerConfig::Tag,
                        [&config](TStream& s, uint16_t version) { config.ReadFromStream(s, version); })) {
    ReportError(LastErr());
    return;
  }
  fChrome->SetCostTitle(config.CurrencySymbol);
  // The server sends the interval unsigned; a value past the signed range reads as unset.
  fLogic->SetActiveTimeInterval(static_cast<int32_t>(config.BillingUnitMinutes));
  fUserTitle = fLogic->IsConnectedToLocalServer() ? std::string("User")
                                                  : fmt::sprintf("User@%s", fLogic->ServerName());
  fChrome->SetUserTitle(fUserTitle);
  fHooks->FireFrom(&config, hkServerConfigChanged);
}

void TBrowserForm::ServerInfoEvent(int32_t code, intptr_t data, const std::string& text) {
  ConnectionStep(code, data, text);
}

void TBrowserForm::LogonEvent(int32_t code, intptr_t data, const std::string& text) {
  ConnectionStep(code, data, text);
}

void TBrowserForm::ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->ProjectOpenEvent(code, data, text);
}

void TBrowserForm::UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->UserProjectStateEvent(code, data, text);
}

void TBrowserForm::ProjectsEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->ProjectRecordEvent(code, data, text);
}

void TBrowserForm::PointerEvent(int32_t, intptr_t data, const std::string&) {
  if (fPointer) fPointer->Place(static_cast<uint32_t>(data));
}

void TBrowserForm::FolioBillingEvent(int32_t code, intptr_t, const std::string& text) {
  if (!fClient) return;
  switch (MessageSubCode(code)) {
    case 0x06:
      if (!fClient->FolioBilling.LoadFromStr(text)) ReportError(LastErr());
      break;
    case 0x80:  // the server took a new folio code (0x800F)
      fClient->FolioBilling.AddFolioCode(text);
      break;
    case 0x81:  // ...or a new billing code (0x810F)
      fClient->FolioBilling.AddBillingCode(text);
      break;
    default:
      break;
  }
}

void TBrowserForm::UserGuiEvent(int32_t code, intptr_t data, const std::string& text) {
  // The record of the project that opens becomes the client's; a record
  // that does not read leaves it as it was.
  if (MessageSubCode(code) == 0 && fClient) {
    TUserGUI received;
    const bool stored = !text.empty() && LoadRecordText(text, received);
    if (stored) fClient->GUIConfig.Assign(received);
    if (TWindowProjects* projects = Projects()) {
      projects->SetGuiRecordStored(stored);
      projects->History().GuiRecordArrived(static_cast<int32_t>(data));
    }
  }
  // Every browser tab takes the page font size of the user's GUI record.
  fEvents->UserGuiEvent(MessageSubCode(code), data);
}

void TBrowserForm::SearchSettingsEvent(int32_t, intptr_t, const std::string& text) {
  if (!fClient) return;
  try {
    // A record that cannot be read leaves the built-in table.
    fClient->SearchSettings.LoadDefaults();
    fClient->SearchSettings.LoadFromStr(text);
    if (TSearchProxy* bar = fChrome ? fChrome->SearchBar() : nullptr) bar->SetSettings(&fClient->SearchSettings);
  } catch (const std::exception& e) {
    DSA("sp %s", e.what());
  }
}

void TBrowserForm::AccessTimesEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->AccessTimesEvent(code, data, text);
}

void TBrowserForm::BackupConfigEvent(int32_t, intptr_t, const std::string& text) {
  if (!fClient) return;
  TServerBackupConfig& config = fClient->BackupConfig;
  if (!LoadBlockFromStr(text, TServerBackupConfig::Tag,
                        [&config](TStream& s, uint16_t version) { config.ReadFromStream(s, version); })) {
    ReportError(LastErr());
    return;
  }
  fHooks->FireFrom(&config, hkBackupConfigChanged);
}

void TBrowserForm::ProjectStatsEvent(int32_t code, intptr_t, const std::string&) {
  // Sub-code 6: the server recalculated the project's statistics.
  if ((code & 0xFF00) == ccLoaded && fResearchStats) fResearchStats->RefreshSummary();
}

void TBrowserForm::OpenUrlEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!fViewer) return;
  if (MessageSubCode(code) == 0)
    fViewer->GoUrl(text, static_cast<uint8_t>(data), static_cast<uint8_t>((code >> 16) & 0xFF));
  else if (MessageSubCode(code) == 0x80)
    fViewer->GoUrl(fSettings->HomeSiteBase(), kGoCurrent);
}

void TBrowserForm::ProjectKeywordsEvent(int32_t, intptr_t data, const std::string& text) {
  // The open pages are rated for the open project: the keywords of another
  // project (its properties edited from the Project Manager's tree) are not
  // theirs.
  const auto* project = reinterpret_cast<const TEnumProject*>(data);
  if (project && project->Id != CurrentProjectId()) return;
  if (fViewer) fViewer->ReindexTabs(text);
}

void TBrowserForm::TaskOverdueEvent(int32_t code, intptr_t data, const std::string& text) {
  fChrome->TaskOverdueEvent(code, data, text);
}

void TBrowserForm::UsersEvent(int32_t code, intptr_t data, const std::string&) {
  // The panes name users from the list.
  if (TWindowProjects* projects = Projects()) projects->Panes.UsersChanged();
  if (!fClient) return;
  // Only an added or updated user comes with a record.
  const int32_t change = code & 0xFF00;
  const auto* user =
      data != 0 && (change == ccAdd || change == ccUpdate) ? reinterpret_cast<const TEnumUser*>(data) : nullptr;
  // An administrator may change the logged-on user's idle limit meanwhile.
  if (user && change == ccAdd && user->Id != 0 && user->Id == fClient->User.Id)
    fLogic->SetInactivityMinutes(user->IdleMinutes);
  // Every change of the users reaches the "Last modified by" labels: a
  // deleted user's name is no longer known.
  fEvents->UsersEvent(MessageSubCode(code), reinterpret_cast<intptr_t>(user), user ? user->Id : 0);
}

void TBrowserForm::AppMinimizeEvent(int32_t code, intptr_t, const std::string&) {
  // The find dialog comes with the menus; until then there is none to hide.
  if (MessageSubCode(code) == 0x80) TempHideFindDialog(true, nullptr, fFindDialogHidden);
  if (MessageSubCode(code) == 0x81) TempHideFindDialog(false, nullptr, fFindDialogHidden);
}

void TBrowserForm::FeaturesChangedEvent(int32_t, intptr_t, const std::string&) { Services().FeaturesChanged(); }
void TBrowserForm::DecryptPasswordEvent(int32_t, intptr_t data, const std::string& text) {
  // A page load asks for the password of an encrypted page (text: its URL;
  // data: the answer, preset to 2). The password is kept for the run only.
  auto* answer = reinterpret_cast<int*>(data);
  std::string password;
  const bool ok = AskDecryptPassword(this, text, password);
  if (ok) DecryptPasswords().Add(password);
  std::fill(password.begin(), password.end(), '\0');
  if (answer) *answer = ok ? 1 : 2;
}
void TBrowserForm::ResourcesEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  const TEnumResources* open = fClient && fCurrentProjectId != 0 ? fClient->Resources.Peek(fCurrentProjectId) : nullptr;
  fEvents->ResourcesEvent(sender && sender == static_cast<const void*>(open), MessageSubCode(code));
}

// The find window's highlighting of the view frame's pages says how it goes.
void TBrowserForm::KeywordStatusEvent(int32_t, intptr_t data, const std::string& text) {
  if (data != 0 && data == reinterpret_cast<intptr_t>(fViewer) && fChrome) fChrome->SetStatusText(text);
}
void TBrowserForm::BookmarksEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  fChrome->BookmarksEvent(sender, code, data);
}

void TBrowserForm::TasksEvent(int32_t code, intptr_t data, const std::string& text) {
  fChrome->TasksEvent(code, data, text);
}

void TBrowserForm::MembershipsEvent(int32_t code, intptr_t data, const std::string& text) {
  fLogic->MembershipsEvent(code, data, text);
}

// A project's place in the folder tree, and the tasks counted per folder,
// follow the tree's changes; so does the open project itself, which
// another session may mark deleted.
void TBrowserForm::FoldersEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  if (!fClient || sender != static_cast<const void*>(static_cast<const TEnumFolders*>(&fClient->Folders))) return;
  const int32_t change = MessageSubCode(code);
  if (change != 0x01 && change != 0x02 && change != 0x0F) return;
  if (TWindowProjects* projects = Projects(); projects && fCurrentProjectId != 0) {
    projects->Switch.UpdateProjectTitle();  // the to-do counter too
    projects->CloseIfDeletedElsewhere();
  } else if (fChrome)
    fChrome->UpdateToDoCounter();
}
void TBrowserForm::ListEndEvent(int32_t, intptr_t, const std::string&) {
  if (TWindowProjects* projects = Projects()) projects->History().ListEnd();
}
void TBrowserForm::ResearchStatsEvent(int32_t, intptr_t, const std::string&) { fChrome->Banner().ResearchStatsChanged(); }

void TBrowserForm::ShowResourceEvent(int32_t code, intptr_t data, const std::string&) {
  if (MessageSubCode(code) != 0x80 || !fViewer) return;
  fViewer->ShowCorehallSection(kSectionResources);
  if (data > 0) SelectResourceCategory(*this, static_cast<int32_t>(data));
}

void TBrowserForm::MessageDlgEvent(void*, int32_t, intptr_t data, const std::string&) {
  AnswerMessageDlgEvent(data);
}

void TBrowserForm::BookmarkSelectedEvent(int32_t, intptr_t data, const std::string&) {
  fChrome->Banner().BookmarkSelected(reinterpret_cast<const TEnumBookmark*>(data));
}

void TBrowserForm::SnippetSelectedEvent(int32_t, intptr_t data, const std::string&) {
  fChrome->Banner().SnippetSelected(data);
}

// Sub-code 0 asks for the tip; 0x80 is the first project of the run, which
// shows it only while the user keeps "Show Tips at Startup".
void TBrowserForm::TipOfDayEvent(void*, int32_t code, intptr_t, const std::string&) {
  if ((code & 0xFFFF) < 0x100 || (MessageSubCode(code) == 0x80 && fSettings->ShowTipOfDayOnStartup))
    ShowTipOfTheDay(*fSettings, {}, DialogOwner());
}

void TBrowserForm::ConnectionsEvent(void* sender, int32_t code, intptr_t, const std::string&) {
  if (!fClient || sender != &fClient->Connections) return;
  const int before = fCollabIcon;
  switch (MessageSubCode(code)) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x06:
      // Other users' visitors wait in the collaboration window.
      fCollabIcon = CollabWindow().VisitorCount() > 0 ? 33 : 28;
      break;
    case 0x81:
      fCollabIcon = 28;
      break;
    default:
      break;
  }
  if (fCollabIcon != before) fChrome->RepaintStatusBar();
  // Who is connected changed: so may whether the computer must stay awake.
  UpdateSleepInhibitor();
}

void TBrowserForm::ServerInfoReceivedEvent(int32_t, intptr_t, const std::string&) {
  if (!fClient) return;
  fStatusPanel5Width = fClient->ServerInfo.Build > 18 ? 19 : 0;
  fChrome->RepaintStatusBar();
}

void TBrowserForm::SendEmailEvent(int32_t code, intptr_t data, const std::string& text) {
  Services().SendEmailEvent(code, data, text);
}
