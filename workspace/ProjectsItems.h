// The projects window's commands on the items of its two lists: opening
// them, adding the node list's items to the project open in the main
// window and deleting the open project's items. They take the records the
// window's lists give and talk to the server through the client.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/adapters/ProjectItem.h"
#include "workspace/ProjectItemCommands.h"

class QWidget;
class TBrowserClient;
class THooks;

// What the item commands need of the project open in the main window.
using TOpenProjectFacts = TItemProjectFacts;
// False without an open project.
bool OpenProjectFacts(const TBrowserClient& client, TOpenProjectFacts& project);

// How an item opens: in the current browser window, in a new one, or (the
// node list's snippets) the snippet's source page in a new window.
enum class TItemOpen { Current, NewWindow };
// The node list's items: bookmarks open their page, snippets their source
// page in a new window; other records nothing.
void OpenNodeListItem(THooks& hub, const TProjectRecord& record, TItemOpen how);
// The open project's items: bookmarks open their page, snippets are shown
// in the snippet box, resources are viewed when the user may.
void OpenOpenProjectItem(THooks& hub, TBrowserClient& client, const TProjectRecord& record, TItemOpen how);

// The category the added items go into: the chosen id, or -1 and the
// typed name of a new one. False when the user cancels.
using TTransferCategoryChooser =
    std::function<bool(int32_t projectId, int32_t& categoryId, std::string& categoryName)>;
// Copies the records into the open project (bookmarks, then snippets, then
// resources); `listProjectId` is the project the node list shows.
void AddItemsToOpenProject(TBrowserClient& client, const std::vector<TProjectRecord>& records,
                           int32_t listProjectId, const TTransferCategoryChooser& chooseCategory);
// The projects of the open-project list's bookmarks and snippets (0: the
// open project's).
struct TListProjects {
  int32_t Bookmarks = 0, Snippets = 0;
};
// Asks, then deletes the records of the open project that the author lock
// lets go (bookmarks, then snippets, then resources).
void DeleteOpenProjectItems(TBrowserClient& client, const std::vector<TProjectRecord>& records,
                            const TListProjects& lists = {});
