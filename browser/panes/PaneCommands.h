// The commands of the pane menus: each menu item's row of the table runs
// here over the pane's selection or current line. What changes the project
// (delete, transfer, lock, properties, tasks, opening...) goes through the
// window's pane operations; the display modes, columns, clipboard and
// selection commands act on the pane itself.
//
// GUI thread only; the panes, client and operations outlive it.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "browser/panes/PaneMenuTable.h"

class IPaneOperations;
class QTextEdit;
class QWidget;
class TBrowserClient;
class TEnumBookmarks;
class TEnumTours;
class TProjectCategories;
class TProjectPanes;

struct TPaneMenuDeps {
  TProjectPanes* Panes = nullptr;
  TBrowserClient* Client = nullptr;
  // The window's operations (null: the project commands do nothing).
  IPaneOperations* Ops = nullptr;
  std::function<int32_t()> OpenProject;
  std::function<int32_t()> ScrapbookProject;
  // The Scrapbook's categories (its "Transfer to Category").
  std::function<const TProjectCategories*()> ScrapbookCategories;
  // The open project's tours and bookmarks (tours; a visit's bookmark).
  std::function<const TEnumTours*()> Tours;
  std::function<const TEnumBookmarks*()> ProjectBookmarks;
  // Shift held (null: the keyboard's state).
  std::function<bool()> ShiftHeld;
  std::function<QWidget*()> DialogOwner;
  // A rating item of the project bookmarks or navigation chose a mode:
  // the history window shows it too.
  std::function<void(TPaneKind pane, uint8_t mode)> RatingModeChosen;
  // The statistics summary's text (its Copy and Select All).
  QPointer<QTextEdit> Stats;
};

class TPaneCommands {
 public:
  explicit TPaneCommands(TPaneMenuDeps& deps) : fDeps(deps) {}

  // The item's command over its pane.
  void Run(const TPaneMenuItem& item);
  // A category of the pane's "Transfer to Category" (-1: asked for).
  void TransferToCategory(TPaneKind pane, int32_t categoryId);

 private:
  // The window's operations; null (and the seam noted) while none are bound.
  IPaneOperations* Ops() const;
  void Open(TPaneKind pane, int mode);
  void Copy(TPaneKind pane);
  void SelectAll(TPaneKind pane);
  void Delete(TPaneKind pane);
  void TransferToProject(TPaneKind pane);
  void AddTask(TPaneKind pane, bool anyUser);
  void ChooseColumns(TPaneKind pane);
  void SetMode(TPaneKind pane, TPaneCommand command, uint8_t mode);
  void Properties(TPaneKind pane);
  void LineCommand(TPaneKind pane, TPaneCommand command);
  void ResourceCommand(TPaneCommand command);

  TPaneMenuDeps& fDeps;
};
