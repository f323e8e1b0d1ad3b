// Every help context the program can ask for, in one table. Each context
// has its page "<number>.html" in the help book beside the program, and a
// test checks that every entry here has one. Forms, tabs and message boxes
// take a THelpContext, never a bare number, so a window cannot ask for a
// page the table (and so the book) does not know.
#pragma once

#include <cstdint>

class QWidget;

// X(name, number): the table. Two windows may share a page when they do the
// same job; the number is what the page's file is called.
#define CV_HELP_CONTEXTS(X)                 \
  X(kHelpBrowserTab, 1100)                  \
  X(kHelpDocumentTab, 1120)                 \
  X(kHelpSnippetTab, 1140)                  \
  X(kHelpExplorerBar, 1200)                 \
  X(kHelpProjectOrganizer, 2000)            \
  X(kHelpBookmarksSection, 2100)            \
  X(kHelpSnippetsSection, 2200)             \
  X(kHelpResourcesSection, 2300)            \
  X(kHelpHistorySection, 2400)              \
  X(kHelpResearchSection, 2500)             \
  X(kHelpScrapbookSection, 2600)            \
  X(kHelpProjectProperties, 3000)           \
  X(kHelpBookmarkProperties, 3500)          \
  X(kHelpResourceProperties, 3750)          \
  X(kHelpBlockedUrls, 3800)                 \
  X(kHelpDocumentEditor, 4000)              \
  X(kHelpNewProject, 10000)                 \
  X(kHelpProjectManager, 12000)             \
  X(kHelpSearchBookmarks, 12200)            \
  X(kHelpOptions, 13000)                    \
  X(kHelpOptionsNewAccount, 13005)          \
  X(kHelpRoamrecorder, 14000)               \
  X(kHelpImportProject, 16000)              \
  X(kHelpEncryptFiles, 17100)               \
  X(kHelpCollaboration, 18000)              \
  X(kHelpToDoList, 20000)                   \
  X(kHelpMyTasks, 20100)                    \
  X(kHelpAllProjectTasks, 20200)            \
  X(kHelpToDoTask, 20300)                   \
  X(kHelpLateTasks, 20400)                  \
  X(kHelpAlarmSettings, 22100)              \
  X(kHelpAdministration, 25000)             \
  X(kHelpUserProperties, 25200)             \
  X(kHelpWorkgroupProperties, 25250)        \
  X(kHelpUsersInWorkgroup, 25400)           \
  X(kHelpUserOrWorkgroupAccess, 25450)      \
  X(kHelpSnippetOptions, 27050)             \
  X(kHelpSnippetNote, 27100)                \
  X(kHelpMoveSnippet, 27150)                \
  X(kHelpSnippetCategory, 27200)            \
  X(kHelpProjectCategories, 30200)          \
  X(kHelpServerConsole, 30300)              \
  X(kHelpRestoreBackup, 30320)              \
  X(kHelpClipPad, 30335)                    \
  X(kHelpSecuritySettings, 30400)           \
  X(kHelpSendEmail, 30650)                  \
  X(kHelpTourProperties, 30700)             \
  X(kHelpTransferToCategory, 30800)         \
  X(kHelpColumnEditor, 30900)               \
  X(kHelpCreateFolder, 31000)               \
  X(kHelpMoveFolder, 31100)

#define CV_HELP_CONTEXT_ENUM(name, number) name = number,
enum THelpContext : int32_t { kNoHelpContext = 0, CV_HELP_CONTEXTS(CV_HELP_CONTEXT_ENUM) };
#undef CV_HELP_CONTEXT_ENUM

#define CV_HELP_CONTEXT_ENTRY(name, number) name,
inline constexpr THelpContext kHelpContexts[] = {CV_HELP_CONTEXTS(CV_HELP_CONTEXT_ENTRY)};
#undef CV_HELP_CONTEXT_ENTRY

// A control's own help context (tabs, sections, windows that are not forms).
void SetWidgetHelpContext(QWidget& widget, THelpContext context);
// The control's own help context; a form's is its form context.
THelpContext WidgetHelpContext(const QWidget& widget);

// The help context of the focused control, as F1 finds it: walking up from
// the control, the first tab page widget whose current page has a context, or
// the first control with a context of its own; kNoHelpContext when none has.
THelpContext FindHelpContext(const QWidget* start);

// F1 anywhere in the window shows the help of its focused control
// (FindHelpContext), else the contents; the window's F1 comes before any
// shortcut on the key (its owner's, for a tool window).
void InstallHelpKey(QWidget& window);
