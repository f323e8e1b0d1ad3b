// The user's snapshots of open tabs in the current project, and the
// project's resume point: the "Spotkeeper Snapshots" menu of the "&Windows"
// menu and its copy behind the menu bar's snapshot icon, saving the open tabs
// into a slot, closing the tabs and reopening a slot or the resume point,
// and the periodic autosave of the resume point.
//
// Snapshots and the resume point live in the user's project state, which
// the client keeps for the current project; every change sends the whole
// state to the server through the writer the window hands in, which refuses
// while the server's stored state has not arrived (sending the client's copy
// then would replace it with blanks). The menus are built here; the main
// window adds them to its menu bar. GUI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class IOpenTabsPort;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QWidget;
class TBrowserClient;
class TOpenTabs;
class TSettings;
class TUrlSnapshot;

// At least this many slots are offered.
constexpr int kSnapshotSlots = 5;
constexpr int kAutosaveTickMs = 60000;
constexpr int kSnapshotIconImage = 64;

// A slot's menu caption: "%d - %s", "<Unused>" for a snapshot without pages,
// the title trimmed with "&" doubled, "(Empty)" for an empty title.
std::string SnapshotSlotCaption(int slot, const TUrlSnapshot& snapshot);

// The user's snapshot could not be stored.
inline constexpr const char* kSnapshotNotSaved =
    "The snapshot was not saved: your saved state for this project has not been received from the server.";

// A QObject only as the context of its menu connections.
class TSnapshotCommands : public QObject {
 public:
  // Sends the client's UserProject for the open project; false when it was
  // not sent.
  using TStateWriter = std::function<bool()>;

  TSnapshotCommands(TOpenTabs& tabs, IOpenTabsPort& frame, TBrowserClient& client, TSettings& settings,
                    TStateWriter writeState, QWidget* owner = nullptr);
  ~TSnapshotCommands() override;

  // "Spotkeeper Snapshots" and the menu bar icon's menu, which shows the
  // same three items; owned here, added to the window's menus by the window.
  QMenu* SnapshotsMenu() const { return fSnapshots.get(); }
  QMenu* IconMenu() const { return fIcon.get(); }
  QMenu* SaveMenu() const { return fSave; }
  QMenu* RestoreMenu() const { return fRestore; }
  QMenu* AutosaveMenu() const { return fAutosave; }
  QAction* ProjectAutoResumeAction() const { return fProjectResume; }
  // The icon is usable while a project is open.
  void SetProjectOpen(bool open);

  // Rebuilds the slots of the save and restore menus (as either menu opens).
  void FillSnapshotMenus();
  // Checks the interval item of the autosave setting.
  void CheckAutosaveInterval();

  void SaveSnapshotClick(int slot);
  void RestoreSnapshotClick(int slot);
  void RestoreProjectAutoResume();
  void AutosaveIntervalClick(int minutes);

  // A project opens or closes.
  void StartAutoResume();
  void StopAutoResume();
  // One minute of the autosave timer.
  void AutosaveTick();
  bool AutosaveRunning() const;
  int AutoResumeCountdown() const { return fCountdown; }

 private:
  void FillSlots(QMenu* menu, bool disableUnused, bool save);
  void AfterRestore();
  bool SendState();
  void AddAutosaveItems();

  TOpenTabs& fTabs;
  IOpenTabsPort& fFrame;
  TBrowserClient& fClient;
  TSettings& fSettings;
  TStateWriter fWriteState;
  QWidget* fOwner;
  std::unique_ptr<QMenu> fSnapshots;
  std::unique_ptr<QMenu> fIcon;  // before fSnapshots: it shows the same items
  QMenu* fSave = nullptr;
  QMenu* fRestore = nullptr;
  QMenu* fAutosave = nullptr;
  QAction* fProjectResume = nullptr;
  QActionGroup* fIntervals = nullptr;
  std::unique_ptr<QTimer> fTimer;
  int fCountdown = 0;
};
