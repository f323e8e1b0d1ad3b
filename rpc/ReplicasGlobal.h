// The client's live copies of server-wide lists that are not tied to a
// project and keep no cache: the users (`TEnumUsers2`, channel 22, hook id
// 143), the connected sessions (`TEnumConnections2`, channel 34, hook id 167),
// a user's to-do tasks (`TEnumTasks2`, channel 44, hook id 182; 183 in the
// deleted-items log) and the backup summaries (`TServerBackups2`, channel 52,
// hook id 212).
//
// Each starts its download with SetActive(true) (tasks also with SetUser or,
// bound to one project, SetProject) and is stopped with SetActive(false): the request is cancelled, the hub
// handler removed, the transfer entry dropped and the list cleared. Every
// message whose value is not the running request's id is ignored.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumConnections.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerBackups.h"
#include "core/records/ToDoItemList.h"
#include "rpc/ReplicasCommon.h"

class TEnumUsers2 : public TEnumUsers {
 public:
  explicit TEnumUsers2(const TReplicaContext& env);
  ~TEnumUsers2() override;

  // Stops a running request and clears the list; then, when active, asks
  // for the whole list again.
  void SetActive(bool active);
  bool Active() const { return fLink.Running(); }
  uint32_t RequestId() const { return fLink.RequestId(); }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

 private:
  TReplicaLink fLink;
};

class TEnumConnections2 : public TEnumConnections {
 public:
  explicit TEnumConnections2(const TReplicaContext& env);
  ~TEnumConnections2() override;

  void SetActive(bool active);
  bool Active() const { return fLink.Running(); }
  uint32_t RequestId() const { return fLink.RequestId(); }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

 private:
  TReplicaLink fLink;
};

class TEnumTasks2 : public TToDoItemList {
 public:
  explicit TEnumTasks2(const TReplicaContext& env);
  ~TEnumTasks2() override;

  // Keeps the user whose tasks are mirrored and starts the download when the
  // id is a user's (above 0).
  void SetUser(int32_t userId);
  int32_t UserId() const { return fUserId; }
  // Binds the replica to one project's tasks (the deleted-items log): the
  // stream is named by the project, so the server sends the changes of that
  // project's tasks; its download gives every task the caller may see,
  // deleted ones included, of which the replica keeps the project's. 0
  // unbinds, stops and empties it; the bound project does nothing.
  void SetProject(int32_t projectId);
  int32_t BoundProject() const { return fProjectId; }
  void SetActive(bool active);
  bool Active() const { return fLink.Running(); }
  uint32_t RequestId() const { return fLink.RequestId(); }
  // The list's Clear, then a clear announcement without a sender.
  void Clear() override;
  // Tasks whose project is held and not deleted in the folder tree, pending
  // for the user and pending or overdue for the logged-on user, split by
  // whether their project is the client's current project.
  void CountDue(int32_t userId, int& inCurrentProject, int& inOtherProjects) const;
  // Among the tasks without the sticky-note flag, whose project is held and
  // not deleted and that are pending for the user, the one created last
  // (ties keep the first); null when none.
  TToDoListItem* FindLatest(int32_t userId) const;
  void ServerEvent(int32_t code, intptr_t data, const std::string& text);

 protected:
  // A project-bound replica drops the tasks of other projects.
  bool ListItemRead(TToDoListItem& task, bool loading) override;

 private:
  bool ProjectLive(int32_t projectId) const;
  bool Keeps(const TToDoListItem& task) const { return fProjectId == 0 || task.ProjectId == fProjectId; }
  TReplicaLink fLink;
  int32_t fUserId = 0;
  int32_t fProjectId = 0;
};

class TServerBackups2 : public TServerBackups {
 public:
  explicit TServerBackups2(const TReplicaContext& env);
  ~TServerBackups2() override;

  // Nothing happens when the state is the current one. A server whose
  // second version number is below 10 is not asked; the list then stays
  // empty and never completes.
  void SetActive(bool active);
  bool Active() const { return fActive; }
  uint32_t RequestId() const { return fLink.RequestId(); }
  void ServerEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

 private:
  TReplicaLink fLink;
  bool fActive = false;
};
