// The sticky notes of the logged-on user: exactly one note for each task of
// the client's task list that is flagged as a sticky note, not deleted, not
// completed by the user and given to the user (the user, or a workgroup the
// user belongs to, or everybody). The assignor alone gets no note.
//
// New notes come in a cascade from a start point; the notes can be piled on
// one note (folded) and spread out again. They follow the task list (hub
// 182), the users (143), the memberships (130) and the open project (133):
// without an open project they are hidden. The main window hides and shows
// them with itself, and switches them all on or off.
//
// Piling and cascading asked for from a note run after the click or menu
// command that asked has finished (a queued call). Notes are made a slice
// per turn of the event loop (many come at once at logon), in the order
// their tasks came, and show in the turns that follow, a slice at a time.
//
// GUI thread only. The client and the owner must outlive the manager.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/TimeUtils.h"
#include "core/ohooks.h"

class QWidget;
class TBeeper;
class TBrowserClient;
class TStickyForm;
class TClientSessionWatch;
class TToDoListItem;

class TStickyManager : public QObject {
  Q_OBJECT

 public:
  // The cascade's step to the right when a note would leave the screen.
  static constexpr int kRestartStep = 55;
  // The pile's offset between two notes.
  static constexpr int kPileStep = 6;
  // Notes shown in one turn of the event loop: a shown note's window is
  // laid out and painted in the next one, a few milliseconds each.
  static constexpr int kShowSlice = 2;
  // Notes made in one turn of the event loop; the rest wait their turn.
  static constexpr int kMakeSlice = 10;

  // Subscribes on the main hub and makes a note for every task to show.
  TStickyManager(TBrowserClient& client, QWidget* owner, TClock now = NowUTC);
  ~TStickyManager() override;
  TStickyManager(const TStickyManager&) = delete;
  TStickyManager& operator=(const TStickyManager&) = delete;

  // Moves the start point and the placement point by the same amount.
  void SetStartPos(QPoint start);
  QPoint StartPos() const { return fStart; }
  QPoint PlacementPos() const { return fPlace; }
  // Placement back to the start point (log-off).
  void ResetPosition() { fPlace = fStart; }
  // On: a note for every task to show, placed from the start point again;
  // off: every note goes. Nothing when unchanged.
  void SetEnabled(bool on);
  bool Enabled() const { return fEnabled; }
  // The main window was minimised (false) or shown again.
  void ShowNotes(bool show);
  bool Folded() const { return fFolded; }

  // The notes made so far; notes still waiting to be made are not among them.
  const std::vector<TStickyForm*>& Notes() const { return fNotes; }
  bool MakingNotes() const { return !fToMake.empty(); }
  TStickyForm* FindNote(int32_t taskId) const;
  bool IsEligible(const TToDoListItem& task) const;

  // Runs before notes are placed: the owner may set the start point then
  // (its place on the screen is known only once it is shown).
  std::function<void()> BeforePlacing;

  // The task sound; when unset, PlayProgramSound's (tests record it instead).
  std::function<bool(const char* event)> PlaySound;
  TBeeper* Beeper = nullptr;

 private:
  void TasksEvent(int32_t code, intptr_t data);
  void PeopleEvent(int32_t code);
  void ProjectChanged(bool open);
  void CreateNote(const TToDoListItem& task);
  void MakeNote(const TToDoListItem& task);
  void MakeSlice();
  void PostMakeSlice();
  void UpdateNote(const TToDoListItem& task);
  void RemoveNote(int32_t taskId);
  void Retire(TStickyForm* note);
  void FreeNotes();
  void LoadAll();
  void UpdateAll();
  bool NotesShown() const;
  void ApplyVisibility();
  void ShowLater(TStickyForm* note);
  void ShowSlice();
  void Alert();
  // The notes above the owner again, the pile in its order.
  void Restack();
  void PlayTaskSound();
  // The fold toggle and its queued work; a dragged note while folded.
  void ToggleFold(TStickyForm* note);
  void NoteMoved(TStickyForm* note);
  void PileOn(TStickyForm* anchor);
  void Cascade();
  // Advances the placement point one step down the cascade.
  void Advance(const TStickyForm& note);
  bool OffScreen(const TStickyForm& note) const;

  TBrowserClient& fClient;
  QPointer<QWidget> fOwner;
  TClock fNow;
  std::vector<TStickyForm*> fNotes;
  // Notes that went while one of their own clicks may still run; freed later.
  std::vector<QPointer<TStickyForm>> fRetired;
  std::vector<THookEvent2> fHooks;
  std::vector<THookEvent> fPlainHooks;
  std::unique_ptr<TClientSessionWatch> fSessionWatch;
  QPointer<TStickyForm> fAnchor;  // the note the pile lies on
  std::vector<QPointer<TStickyForm>> fToShow;
  bool fShowPosted = false;
  // Tasks whose notes wait to be made, in the order they came.
  std::deque<int32_t> fToMake;
  int fMadeThisTurn = 0;
  bool fMakePosted = false;
  // Notes waited for outside a batch, or a batch ended before its notes
  // were made: the user is alerted once they all are.
  bool fAlertOwed = false;
  QPoint fStart;
  QPoint fPlace;
  int fUpdateDepth = 0;
  bool fFolded = false;
  bool fEnabled = true;
  bool fOwnerHidden = false;
  bool fProjectOpen = false;
};
