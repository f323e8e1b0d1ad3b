// A sticky note: one to-do task on the desktop in its priority colour, with
// who gave it and when, its text and its link. The note shows only its title
// until it is activated; then it grows to show the text, the link row and
// its controls, and shrinks again when another window takes the focus.
// Dragging the title moves it; the right button on the title opens its menu.
//
// The note never sends the copy it was loaded with: its clicks take the task
// as the client's task list holds it now and change only what was clicked,
// so an edit made on the server after the note loaded is never undone.
//
// A frameless tool window owned by the main window; it never owns dialogs.
// GUI thread only. The client must outlive the note.
#pragma once

#include <QColor>
#include <QPoint>
#include <functional>

#include "core/TimeUtils.h"
#include "core/records/ToDoListItem.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class TBrowserClient;
class TURLRichEdit;

class TStickyForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpToDoTask;
  static constexpr int kTitleHeight = 21;
  static constexpr int kDividerHeight = 2;
  static constexpr int kBevelHeight = 2;
  static constexpr int kPictureSize = 16;

  TStickyForm(TBrowserClient& client, QWidget* owner, TClock now = NowUTC);
  ~TStickyForm() override;

  // Shows the task and keeps a copy of it.
  void LoadTask(const TToDoListItem& task);
  const TToDoListItem& Task() const { return fTask; }
  int32_t TaskId() const { return fTask.Id; }
  bool Expanded() const { return fExpanded; }
  // The note's window colour for a priority (0 low, 1 normal, 2 high).
  static QColor PriorityColor(int priority);

  // A new task counts as seen once its note goes: the task as the client
  // holds it now is sent without its new mark. Nothing when the client no
  // longer holds it, it is no longer new, or no user is logged on.
  void ClearNewMark();

  // The manager's reactions: a dragged note, the fold toggle, and whether
  // the notes are folded now (the menu's caption).
  std::function<void(TStickyForm*)> OnMoved;
  std::function<void(TStickyForm*)> OnFold;
  std::function<bool()> IsFolded;

  QWidget* pnlTitle;
  QLabel* lblTitle;
  QLabel* imgExpired;
  QLabel* imgNew;
  QFrame* pnlDivider;
  TURLRichEdit* reDesc;
  QWidget* pnlBottom;
  QWidget* pnlUrl;
  QLabel* lblUrlLink;
  QWidget* pnlControls;
  QCheckBox* chkSticky;
  QCheckBox* chkbDone;
  QPushButton* btnView;
  // The text's and title's menu, made when first asked for (null before).
  QMenu* menuText = nullptr;
  QAction* miCopy = nullptr;
  QAction* miSelectAll = nullptr;
  QAction* miFold = nullptr;
  QAction* miSendToBack = nullptr;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  void BuildMenu();
  void PopupMenu(QPoint globalPos);
  void SetExpanded(bool expanded);
  void Relayout();
  bool LinkRowShown() const;
  void CheckClicked();
  void ViewTask();
  void OpenLink(const QString& url);
  // Title dragging and its menu.
  bool TitleMouse(QEvent* event);

  TBrowserClient& fClient;
  TClock fNow;
  TToDoListItem fTask;
  int fClientWidth = 0;
  bool fExpanded = false;
  bool fDragging = false;
  QPoint fDragOrigin;
  QPoint fPosAtPress;
};
