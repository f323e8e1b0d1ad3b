// What a folder tree's menu does to its selected node, shared by the
// projects window and the import wizard's destination tree: deleting the
// node after the rules' question (workspace/ProjectsRules.h), and its
// properties (the project properties dialog, or a topic folder's name).
// GUI thread only.
#pragma once

class QWidget;
class TBrowserClient;
class TEnumFolder;
struct TProjectsDialogs;

void DeleteFolderNode(TBrowserClient& client, const TEnumFolder& node);
void EditFolderNodeProperties(QWidget* owner, TBrowserClient& client, const TProjectsDialogs& dialogs,
                              const TEnumFolder& node);
