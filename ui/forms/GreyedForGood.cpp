/*
 * Keeps a constant table that ties an item of a named window to the reason it stays greyed, and
 * applies that table to menu actions. HoldGreyedForGood takes the action's object name, looks it
 * up with FindGreyedForGood and, on a match, passes the reason on to HoldMenuItemGreyed. The table
 * is static, so the entries handed out stay valid for the whole run.
 */
#include "ui/forms/GreyedForGood.h"

#include <QAction>
#include <cstring>

#include "ui/forms/WindowHelpers.h"

namespace {

// Both names must match exactly, case included. An item renamed in its window but not here is no
// longer found, and so is no longer greyed. The window is part of the key: "miProperties" is
// listed for the briefcase alone.
constexpr TGreyedForGood kItems[] = {
    {"main menu", "miViewOptions",
     "Internet Options are not available: this browser's page engine has no options dialog of its own. "
     "Use Tools > Security Settings... for the settings it has."},
    {"encoding menu", "miEncodingRightToLeft",
     "The page engine cannot show a page in another reading direction: pages read as they are written."},
    {"encoding menu", "miEncodingLeftToRight",
     "The page engine cannot show a page in another reading direction: pages read as they are written."},
    {"document editor", "miInsertOleObject",
     "Documents cannot hold embedded objects (OLE) on this computer: insert a picture with Image... instead."},
    {"project organizer", "miProjectBookmarksPrint",
     "The Project Organizer's lists are not printed from here: copy the items (Ctrl+C) and paste them into a "
     "document to print them."},
    {"project organizer", "miTempBookmarksPrint",
     "The Project Organizer's lists are not printed from here: copy the items (Ctrl+C) and paste them into a "
     "document to print them."},
    {"project organizer", "miNavHistPrint",
     "The Project Organizer's lists are not printed from here: copy the items (Ctrl+C) and paste them into a "
     "document to print them."},
    {"project organizer", "miProjectResourcesPrint",
     "The Project Organizer's lists are not printed from here: copy the items (Ctrl+C) and paste them into a "
     "document to print them."},
    {"project organizer", "miResearchPrint",
     "The Project Organizer's lists are not printed from here: copy the items (Ctrl+C) and paste them into a "
     "document to print them."},
    {"pathferret", "miWormLinksSortBy",
     "Pathferret lists the pages it found in the order it found them: its results are not sorted."},
    {"briefcase", "miProperties",
     "A briefcase project has no properties of its own to show here: open it and use Project Properties..."},
};

}  // namespace

std::span<const TGreyedForGood> GreyedForGood() { return kItems; }

// A plain search in table order that returns the first match. Neither name may be null, as strcmp
// reads both.
const TGreyedForGood* FindGreyedForGood(const char* window, const char* item) {
  for (const TGreyedForGood& entry : kItems)
    if (std::strcmp(entry.Window, window) == 0 && std::strcmp(entry.Item, item) == 0) return &entry;
  return nullptr;
}

void HoldGreyedForGood(const char* window, QAction* item) {
  if (!item) return;
  // The bytes are kept in a variable because constData points into them and must stay valid during
  // the lookup. The entry found points into the table, not into this name.
  const QByteArray name = item->objectName().toUtf8();
  if (const TGreyedForGood* entry = FindGreyedForGood(window, name.constData()))
    HoldMenuItemGreyed(item, QString::fromUtf8(entry->Reason));
}
