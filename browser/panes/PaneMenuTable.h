// The pane menus of the first page as one table: each row one item of one
// pane's menu, in menu order, with its caption, shortcut, tag and the
// command it runs. Items with children open submenus (the "Transfer to
// Category" and "Add to Tour" submenus are filled each time their menu
// opens); "-" is a separator.
//
// Tags: an open item's mode (0 the current tab, 1 a new tab, 2 sent to a
// new tab); a mode item's mode value; "Expand All" 1, "Collapse All" 0;
// Copy, Print and Select All carry the pane (0 navigation, 1 Scrapbook,
// 2 bookmarks, 3 research, 4 snippets, 5 resources).
#pragma once

#include <cstdint>
#include <vector>

#include "browser/panes/PaneKinds.h"

enum class TPaneCommand : uint8_t {
  None,  // a submenu or a separator
  Open,
  Copy,
  CopyLink,
  Print,
  SelectAll,
  Delete,
  DeleteOld,
  DeleteSelected,
  TransferToProject,
  TransferToCategory,  // the submenu, filled on opening
  TaskCurrentProject,
  TaskAnyUser,
  AddToTour,  // the submenu, filled on opening
  ChooseColumns,
  RatingMode,
  KeywordMode,
  UserMode,
  ExpandAll,
  Properties,
  AddToProject,
  AddToScrapbook,
  BlockUrl,
  SaveAsResource,
  View,
  Edit,
  OpenWith,
  SaveAs,
  Email,
  Lock,
  Unlock,
  AddNote,
  Recalculate,
  RefreshStatistics,
};

struct TPaneMenuItem {
  TPaneKind Pane;
  const char* Name;
  const char* Parent;  // null: an item of the pane's menu itself
  const char* Caption;
  const char* Shortcut;  // null: none
  int Tag;
  TPaneCommand Command;
};

const std::vector<TPaneMenuItem>& PaneMenuTable();

// The rating modes' values.
constexpr uint8_t kRatingUserRelevance = 255;
