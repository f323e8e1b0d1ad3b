/*
 * Carries out the window's side of a logon and a logoff through the ISessionWindow port and keeps
 * little state itself. ShowLogonDialog or CreateFirstUser gathers the credentials; AfterLogon then
 * decodes the server's record, saves the logon, fills the window and may offer the welcome
 * project. AfterLogoff takes that set-up down again. The two are linked by the remembered server
 * and user id, which tell SaveHistoryLists where the lists came from. After a step that may run a
 * modal loop, the logon code asks StillLoggedOn before it goes on.
 */
#include "browser/session/SessionSteps.h"

#include <fmt/printf.h>

#include <QCheckBox>

#include "browser/session/ModalBracket.h"
#include "collab/FConfig.h"
#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"
#include "ui/forms/FBase.h"

namespace {

constexpr const char* kWelcomeFirstRun =
    "Welcome to Corvallumen Browser!  Having just installed, would you like a quick tour of the Welcome project to "
    "find out what Corvallumen Browser can do for you?\r\n\r\nOpen the Welcome project now?";
constexpr const char* kWelcomeNewUser =
    "Welcome to Corvallumen Browser!  As a new user, would you like a quick tour of the Welcome project, to find out "
    "what Corvallumen Browser can do for you?\r\n\r\nOpen the Welcome project now?";

// Both user flags ask for the default-browser check: the user's own choice
// and the administrator's enforced mode.
constexpr uint16_t kDefaultBrowserCheckFlags = ufCheckDefaultBrowser | 0x08;

}  // namespace

// The GUID follows "MRU" without a backslash, unlike in WebSearchHistoryKey, and the user id
// follows the GUID directly: user 7 gives the settings key, then \MRU, the GUID, 7 and \Url.
// Another shape would no longer find the lists already stored.
std::string AddressHistoryKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU%s%d\\Url", kSettingsKey, GuidToString(server), userId);
}

std::string WebSearchHistoryKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU\\%s%d\\WebSearchText", kSettingsKey, GuidToString(server), userId);
}

bool TSessionSteps::ShowLogonDialog(TLogonChoice& choice) {
  // The bracket lasts until the function returns, on cancel as well as on OK.
  TModalBracket modal(&fWindow);
  if (!fWindow.RunLogonDialog(choice)) return false;
  for (std::string* text : {&choice.ServerName, &choice.UserName, &choice.Password, &choice.NewPassword})
    *text = Trim(*text);
  return true;
}

bool TSessionSteps::CreateFirstUser(int mode, TFirstUser& account) {
  fWindow.HideStatusWindow();
  TConfigForm form(fWindow.DialogOwner());
  form.setWindowTitle(mode == kFirstUserAdministrator ? "Administration User Configuration"
                                                      : "Guest User Configuration");
  form.SetSettings(&fWindow.Settings());
  form.SetAdministrationAccount(mode == kFirstUserAdministrator);
  form.SetNewAccountMode(true);
  form.LoadServerConfig(fWindow.ServerConfig());
  // Set only while the dialog runs: CancelFirstUserDialog, called from an event inside RunModal's
  // loop, rejects the form through it. The result is then not Accepted and `account` stays
  // untouched. The form lives on the stack, so the pointer is cleared as soon as the loop ends.
  fFirstUserDialog = &form;
  const int result = RunModal(&form);
  fFirstUserDialog = nullptr;
  if (result != QDialog::Accepted) return false;

  TEnumUser user;
  form.ApplyUserFields(user);
  // Follows ApplyUserFields so that the form cannot overwrite it, and precedes the serialising
  // below so that the record carries it.
  user.SnippetConfig.AnnotatePrompt = 1;
  // The set-up hides "Automatic Login", so this is off here: nothing is
  // remembered before the server has accepted the account.
  fWindow.Settings().AutoLogin = form.chkAutoLogin->isChecked();
  account.UserName = user.UserName;
  account.Password = user.Password;
  account.UserRecord.clear();
  SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); },
                 account.UserRecord);
  return true;
}

void TSessionSteps::CancelFirstUserDialog() {
  if (fFirstUserDialog) fFirstUserDialog->reject();
}

// Returns false only for an unreadable record. The record is decoded into a local first, so a
// failure leaves CurrentUser and the settings as they were. A session lost later, inside a modal
// loop, still returns true, because the logon answer itself was handled.
bool TSessionSteps::AfterLogon(intptr_t, const std::string& text) {
  // The record first: an unreadable one sets nothing up and remembers nothing.
  TEnumUser user;
  if (!LoadBlockFromStr(text, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.ReadFromStream(s, v); })) {
    TDoErrorRec error;
    MakeErrorRec(error, kUnreadableUserRecord, 0,
                 fmt::sprintf("The server's user record could not be read (%s)", LastErr().Text));
    fWindow.ReportError(error);
    return false;
  }
  RememberLogon();

  TEnumUser& current = fWindow.CurrentUser();
  current = user;
  fWindow.ShowUserName(current.FullName);
  fWindow.ApplyTabFont();
  fWindow.StartServerReplicas();
  fWindow.AcquireCurrentProject(current.RecentProjects[0]);
  std::string error;
  // A failure here is only traced; the logon goes on without the reset.
  if (!fWindow.ResetSearchSettings(error)) DSA("sp %s", error);
  fWindow.LoadAlarmSettings(current.AlarmSettings);
  fWindow.ApplySnippetConfig(current.SnippetConfig);
  if (current.Flags & kDefaultBrowserCheckFlags) fWindow.CheckDefaultBrowser();
  if (current.IdleMinutes > 0) fWindow.SetInactivityLimit(current.IdleMinutes);
  fWindow.EnableUserTitle(true);
  if (!fWindow.ApplySearchSettingsToBar(error)) DSA("sp %s", error);
  fWindow.StartTimer(kInactivityTimer, kInactivityTimerMs);
  LoadHistoryLists(fWindow.ServerConfig().ServerId, current.Id);

  // From here on modal loops may run, and each may have moved the machine on.
  if (fWindow.HasWaitingCommandLineFiles()) {
    fWindow.SendWindowMessage(kMsgOpenWaitingFiles);
    if (!StillLoggedOn()) return true;
  }
  OfferWelcomeProject();
  if (!StillLoggedOn()) return true;
  if (TraceOn) DSA("IE History Count=%d", fWindow.BrowserHistoryCount());
  return true;
}

void TSessionSteps::RememberLogon() {
  const TSessionFields fields = fWindow.SessionFields();
  TSettings& settings = fWindow.Settings();
  settings.UseLocalServer = fields.UseLocalServer;
  settings.RemoteServer = fields.ServerName;
  settings.Username = fields.UserName;
  settings.Password = fields.Password;  // written as "Pswd" only while AutoLogin is on
  if (!settings.Save()) DSA("Settings not saved after logon: %s", LastErr().Text);
}

void TSessionSteps::OfferWelcomeProject() {
  const uint32_t welcome = fWindow.ServerConfig().WelcomeProjectId;
  const bool firstRun = fWindow.FirstRunSinceInstall();
  const bool newUser = fWindow.CurrentUser().LogonCount <= 1;
  // The id is unsigned but tested as signed, so 0 and values from 0x80000000 up count as no
  // welcome project. When both conditions hold, the first-run text is the one shown.
  if ((firstRun || newUser) && static_cast<int32_t>(welcome) > 0) {
    const bool yes = fWindow.AskYesNo(firstRun ? kWelcomeFirstRun : kWelcomeNewUser);
    if (!StillLoggedOn()) return;
    if (yes) {
      // Opening the welcome project replaces the usual offer: the return skips
      // kMsgAfterLogonOffer, which is posted after a No or when no question was asked.
      fWindow.PostHubEvent(kOpenProjectRequest, static_cast<intptr_t>(welcome));
      return;
    }
  }
  fWindow.PostWindowMessage(kMsgAfterLogonOffer);
}

void TSessionSteps::LoadHistoryLists(const TGuid& server, int32_t userId) {
  // Remembered so that SaveHistoryLists writes to the keys these lists came from, without relying
  // on CurrentUser at logoff.
  fHistoryServer = server;
  fHistoryUserId = userId;
  std::vector<std::string> list;
  LoadMRUList(HKEY_CURRENT_USER, AddressHistoryKey(server, userId), list);
  fWindow.SetAddressHistory(list);
  LoadMRUList(HKEY_CURRENT_USER, WebSearchHistoryKey(server, userId), list);
  fWindow.SetWebSearchHistory(list);
}

void TSessionSteps::SaveHistoryLists() {
  if (fHistoryUserId == 0) return;  // no session, or saved already
  if (!SaveMRUList(HKEY_CURRENT_USER, AddressHistoryKey(fHistoryServer, fHistoryUserId), fWindow.AddressHistory()) ||
      !SaveMRUList(HKEY_CURRENT_USER, WebSearchHistoryKey(fHistoryServer, fHistoryUserId),
                   fWindow.WebSearchHistory()))
    DSA("History lists not saved: %s", LastErr().Text);
  // Cleared even when saving failed, so a second AfterLogoff in a row returns at the top instead
  // of writing the window's lists to this user's keys again.
  fHistoryServer = TGuid{};
  fHistoryUserId = 0;
}

void TSessionSteps::AfterLogoff() {
  // A logoff of our own (the session is still open at the server) first
  // stores a changed clip pad, so it goes ahead of the logoff request.
  if (fWindow.ConnectionState() == csLoggedOn && !fWindow.InDisconnectCleanup()) fWindow.SaveClipPadIfChanged();
  // Reads the lists out of the window, so it comes before the controls are reset.
  SaveHistoryLists();
  fWindow.ClearSessionMarks();
  fWindow.SetCaption("");
  fWindow.FreeEmailWindows();
  fWindow.ResetStickyNotePlacement();
  fWindow.CancelTodoList();
  fWindow.HideCollaboration();
  fWindow.StopAccessTimeTimers();
  fWindow.StopTimer(kInactivityTimer);
  fWindow.ReleaseSessionWindows();
  fWindow.ResetControlBar();
  fWindow.SetProject(0);
  fWindow.EndProjectJobs();
  fWindow.RefreshTodoCounter();
  fWindow.ShowUserName("");
  fWindow.CancelUserStatistics();
  fWindow.ReleaseCurrentProject();
  fWindow.ResetAlarmSettings();
  fWindow.ClearPendingResourceClones();
  fWindow.ResetSnippetBox();
  fWindow.EnableUserTitle(false);
  fWindow.SetInactivityWatch(false);
  fWindow.ZeroViewFrameCounters();
}

void TSessionSteps::StatusUrlReceived(const std::string& url) {
  // Never stored: an address from outside must not become where the
  // program sends its users later.
  DSA("Status URL received (not stored): %s", url);
}

void TSessionSteps::BannerListUrlReceived(const std::string& url) {
  DSA("Banner list URL received (not stored): %s", url);
}

void TSessionSteps::BannersEnabledReceived(bool enabled) { fWindow.SetBannersEnabled(enabled); }
