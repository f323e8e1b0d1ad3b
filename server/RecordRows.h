// TRecordRows: single records without a cache (tasks, chats, briefcase
// blobs, names, category defaults and items) and the per-user rows (GUI
// configuration, user-project state, access times, search settings, text
// pad) with the checks for opening a project.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/ServerCore.h"

// The step of a task enumeration: which tasks of UserTasks.dat a user sees.
struct TTaskBatch {
  int32_t UserId = 0;
  bool OpenOnly = false;   // leave out tasks of status 2
  int32_t Position = 0;    // rows read so far
  int32_t BatchSize = -1;  // tasks per step; negative: no limit
  TToDoItemList List;
};
// The step of a connection-list enumeration.
struct TConnectionBatch {
  int32_t Position = 0;
  int32_t BatchSize = -1;
  TEnumConnections List;
};

class TRecordRows : public virtual TServerCore {
 public:
  // ---- RecordRows.cpp: single records without a cache --------------------
  bool GetTask(int32_t taskId, std::unique_ptr<TToDoListItem>& task);
  std::unique_ptr<TToDoListItem> ReadTaskRow(TDWDataSet* table);
  bool SaveTask(TToDoListItem& task, bool broadcast);
  bool ReadChatRow(TDWDataSet* table, TUserCommandChat& chat);
  // A new line past the settings' ChatLinesPerRoom removes the oldest
  // lines of the project's chat, told to the chat streams as one deleted
  // id range (0x1500).
  bool SaveChat(int32_t projectId, TUserCommandChat& chat, bool broadcast);
  bool GetBriefcaseBlob(const TGuid& fileGuid, std::string& text);
  bool PutBriefcaseBlob(const TGuid& fileGuid, const std::string& text);
  bool UserNameOf(int32_t userId, std::string& name);
  bool UserFullNameOf(int32_t userId, std::string& fullName);
  bool FirstOrdinaryUser(TEnumUser*& user);
  bool LoadDefCategories(int32_t userId, std::string& text);
  bool SaveDefCategories(int32_t userId, const std::string& text);
  // The blob of the project-items row (project, category, item type); with
  // category -1 the blobs of every row of the project with that item type,
  // one after the other in category order. No row gives an empty text; false
  // only when the table cannot be acquired.
  bool LoadCategoryItems(int32_t projectId, int32_t categoryId, int32_t itemType, std::string& text);
  void FillConnectionsBatch(TConnectionBatch& batch);
  void FillTasksBatch(TTaskBatch& batch);
  // The user sees the task: his own, his workgroup's, everyone's, or one he assigned.
  bool UserSeesTask(const TToDoListItem& task, int32_t userId) const;


  // ---- UserRows.cpp / ProjectOpen.cpp: per-user rows, access times, opening projects ----
  // Project-user rows (ProjectUsers.dat, one per project and user): the GUI
  // configuration text and the user-project state (block type 9), each kept
  // as the client sent it. Savers find or append the row and stamp
  // LastModified; false (error record set) when the row was not written.
  bool SaveGUIConfig(int32_t userId, int32_t projectId, const std::string& config);
  bool LoadGUIConfig(int32_t userId, int32_t projectId, std::string& config);  // false: no row
  bool SaveUserProjectBlob(int32_t userId, int32_t projectId, const std::string& blob);
  bool LoadUserProjectBlob(int32_t userId, int32_t projectId, std::string& blob);  // false: no row
  // The visit's measured time (and the pause time when not 0) of a stored
  // user-project state; nothing without one.
  bool SetUserProjectTimes(int32_t userId, int32_t projectId, double activeTime, double pauseTime);
  // Access-time rows (AccessTimes.dat; only project 0 is used). Load falls
  // back to the template row (user 0x20000006); `found` tells whether either
  // row existed. False only when the table could not be read.
  bool LoadAccessTimes(int32_t userId, int32_t projectId, struct TUserAccessTimes& times, bool* found = nullptr);
  // Writes the row of the record's own user and project; with notify the full
  // form reaches the access-time streams (kind 17) of that row's Id.
  bool SaveAccessTimes(struct TUserAccessTimes& times, bool notify);
  bool LoadAccessTimesId(int32_t userId, int32_t projectId, int32_t& id);  // false: no own row
  // Users.dat columns "Search" and "TextPad"; false when the user has no row
  // or it could not be written.
  bool LoadSearchSettings(int32_t userId, std::string& text);
  bool SaveSearchSettings(int32_t userId, const std::string& text);
  bool SaveTextPad(int32_t userId, TUserTextPad& pad);  // stamps pad.Saved with now (UTC)
  bool LoadTextPad(int32_t userId, TUserTextPad& pad);  // false: no user row or no pad stored
  // The opening checks. CheckAccessTime writes the user's local time (0 for
  // administrators, who always pass); both fail for a user with no rules.
  bool CheckAccessTime(int32_t userId, const TEnumProject& project, double& localTime);
  bool CanOpenPersonal(int32_t userId, const TEnumProject& project);
};
