// A session that records every call with its fields as text, and a routine
// that calls every operation a client sends with distinct values, so that a
// field read in the wrong order or width shows as a different record.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "rpc/BrowserClientIntf.h"

namespace catalogue {

inline std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) out += (ch >= 32 && ch < 127) ? std::string(1, static_cast<char>(ch)) : fmt::format("\\x{:02x}", ch);
  return out + "\"";
}
inline std::string StreamText(TStream& s) {
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!bytes.empty()) s.Read(bytes.data(), bytes.size());
  return Quoted(bytes);
}
inline std::string Packed(const void* records, int32_t count, int32_t size) {
  const auto* b = static_cast<const unsigned char*>(records);
  return Quoted(std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(count < 0 ? 0 : count) * size));
}

class TRecordingClient : public IBrowserClient {
 public:
  std::vector<std::string> Calls;
  void Logon(const std::string& username, const std::string& password, const std::string& newpassword) override {
    Calls.push_back(std::string("Logon(") + Quoted(username) + "," + Quoted(password) + "," + Quoted(newpassword) + ")");
  }
  void LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) override {
    Calls.push_back(std::string("LogonNewUser(") + Quoted(userBlob) + "," + Quoted(password) + "," + std::to_string(aFlags) + ")");
  }
  void Logoff() override {
    Calls.push_back(std::string("Logoff(") + "" + ")");
  }
  void UrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("UrlEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(flags) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void AsyncStep(uint32_t requestId, uint8_t aContinue) override {
    Calls.push_back(std::string("AsyncStep(") + std::to_string(requestId) + "," + std::to_string(aContinue) + ")");
  }
  void AsyncCancel(uint32_t requestId) override {
    Calls.push_back(std::string("AsyncCancel(") + std::to_string(requestId) + ")");
  }
  void AsyncData(uint32_t requestId, const std::string& data) override {
    Calls.push_back(std::string("AsyncData(") + std::to_string(requestId) + "," + Quoted(data) + ")");
  }
  void OpenProject(int32_t projectid, uint16_t flags) override {
    Calls.push_back(std::string("OpenProject(") + std::to_string(projectid) + "," + std::to_string(flags) + ")");
  }
  void Search(uint32_t data, int32_t destProjectId, const std::string& searchBlob) override {
    Calls.push_back(std::string("Search(") + std::to_string(data) + "," + std::to_string(destProjectId) + "," + Quoted(searchBlob) + ")");
  }
  void PointerMove(int32_t x, int32_t y) override {
    Calls.push_back(std::string("PointerMove(") + std::to_string(x) + "," + std::to_string(y) + ")");
  }
  void DeleteUrls(int32_t projectId, double dt, double uctdiff, const std::string& ids) override {
    Calls.push_back(std::string("DeleteUrls(") + std::to_string(projectId) + "," + fmt::format("{}", dt) + "," + fmt::format("{}", uctdiff) + "," + Quoted(ids) + ")");
  }
  void AddUrls(int32_t projectId, const std::string& urls) override {
    Calls.push_back(std::string("AddUrls(") + std::to_string(projectId) + "," + Quoted(urls) + ")");
  }
  void AddFolio(const std::string& s) override {
    Calls.push_back(std::string("AddFolio(") + Quoted(s) + ")");
  }
  void AddBilling(const std::string& s) override {
    Calls.push_back(std::string("AddBilling(") + Quoted(s) + ")");
  }
  void ServerConfigUpdate(const std::string& config) override {
    Calls.push_back(std::string("ServerConfigUpdate(") + Quoted(config) + ")");
  }
  void BookmarkUpdate(int32_t projectId, int32_t bookmarkId, const std::string& description, const std::string& comments, int32_t flags) override {
    Calls.push_back(std::string("BookmarkUpdate(") + std::to_string(projectId) + "," + std::to_string(bookmarkId) + "," + Quoted(description) + "," + Quoted(comments) + "," + std::to_string(flags) + ")");
  }
  void BookmarkProps(int32_t projectid, const std::string& blob, const std::string& category, const std::string& addkeywords) override {
    Calls.push_back(std::string("BookmarkProps(") + std::to_string(projectid) + "," + Quoted(blob) + "," + Quoted(category) + "," + Quoted(addkeywords) + ")");
  }
  void BookmarkAdd(int32_t projectid, const std::string& blob) override {
    Calls.push_back(std::string("BookmarkAdd(") + std::to_string(projectid) + "," + Quoted(blob) + ")");
  }
  void BookmarkDeletePend(int32_t projectid, const std::string& bookmarkIds, uint8_t flags) override {
    Calls.push_back(std::string("BookmarkDeletePend(") + std::to_string(projectid) + "," + Quoted(bookmarkIds) + "," + std::to_string(flags) + ")");
  }
  void BookmarkAddBlock(int32_t projectId, const std::string& bookmarks, const std::string& category, int32_t flags) override {
    Calls.push_back(std::string("BookmarkAddBlock(") + std::to_string(projectId) + "," + Quoted(bookmarks) + "," + Quoted(category) + "," + std::to_string(flags) + ")");
  }
  void BookmarkEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("BookmarkEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(deleted) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void BookmarkChangeCategory(int32_t projectid, int32_t catId, const std::string& bookmarkIds, const std::string& category) override {
    Calls.push_back(std::string("BookmarkChangeCategory(") + std::to_string(projectid) + "," + std::to_string(catId) + "," + Quoted(bookmarkIds) + "," + Quoted(category) + ")");
  }
  void BookmarkTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override {
    Calls.push_back(std::string("BookmarkTransfer(") + std::to_string(sourceProjectId) + "," + std::to_string(destProjectId) + "," + std::to_string(mode) + "," + Quoted(category) + "," + Quoted(ids) + "," + std::to_string(categoryId) + ")");
  }
  void BookmarkGetByUrl(uint32_t requestId, int32_t projectId, const std::string& url) override {
    Calls.push_back(std::string("BookmarkGetByUrl(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + Quoted(url) + ")");
  }
  void BookmarkVerify(int32_t projectId, int32_t count, const void* records) override {
    Calls.push_back(std::string("BookmarkVerify(") + std::to_string(projectId) + "," + std::to_string(count) + "," + Packed(records, count, kLinkCheckRecordSize) + ")");
  }
  void BookmarkSetFlags(int32_t projectId, int32_t count, const void* records) override {
    Calls.push_back(std::string("BookmarkSetFlags(") + std::to_string(projectId) + "," + std::to_string(count) + "," + Packed(records, count, kBookmarkFlagsRecordSize) + ")");
  }
  void ProjectGetLimits(int32_t projectId, uint32_t requestId) override {
    Calls.push_back(std::string("ProjectGetLimits(") + std::to_string(projectId) + "," + std::to_string(requestId) + ")");
  }
  void ProjectPageDelete(int32_t projectId, int32_t resourceId) override {
    Calls.push_back(std::string("ProjectPageDelete(") + std::to_string(projectId) + "," + std::to_string(resourceId) + ")");
  }
  void ProjectPageCreate(int32_t projectId, uint32_t caller) override {
    Calls.push_back(std::string("ProjectPageCreate(") + std::to_string(projectId) + "," + std::to_string(caller) + ")");
  }
  void ProjectCategoriesUpdate(int32_t projectId, const std::string& categories) override {
    Calls.push_back(std::string("ProjectCategoriesUpdate(") + std::to_string(projectId) + "," + Quoted(categories) + ")");
  }
  void ProjectUpdate(int32_t projectId, const std::string& project) override {
    Calls.push_back(std::string("ProjectUpdate(") + std::to_string(projectId) + "," + Quoted(project) + ")");
  }
  void ProjectEnum(uint32_t requestId, int32_t projectId, double lastModified) override {
    Calls.push_back(std::string("ProjectEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + ")");
  }
  void ProjectCreate(const std::string& projectBlob, const std::string& bookmarksBlob, const std::string& snippetsBlob, const std::string& resourcesBlob, const std::string& groupIds, int32_t templateProjectId, int32_t flags, const std::string& categoriesblob) override {
    Calls.push_back(std::string("ProjectCreate(") + Quoted(projectBlob) + "," + Quoted(bookmarksBlob) + "," + Quoted(snippetsBlob) + "," + Quoted(resourcesBlob) + "," + Quoted(groupIds) + "," + std::to_string(templateProjectId) + "," + std::to_string(flags) + "," + Quoted(categoriesblob) + ")");
  }
  void FolderDelete(int32_t folderId, uint8_t flag) override {
    Calls.push_back(std::string("FolderDelete(") + std::to_string(folderId) + "," + std::to_string(flag) + ")");
  }
  void ProjectLogBook(int32_t projectid, const std::string& blob) override {
    Calls.push_back(std::string("ProjectLogBook(") + std::to_string(projectid) + "," + Quoted(blob) + ")");
  }
  void ProjectGetStatus(uint32_t data, int32_t projectid) override {
    Calls.push_back(std::string("ProjectGetStatus(") + std::to_string(data) + "," + std::to_string(projectid) + ")");
  }
  void FolderUpdate(const std::string& folder, int32_t reserved, uint32_t requestId) override {
    Calls.push_back(std::string("FolderUpdate(") + Quoted(folder) + "," + std::to_string(reserved) + "," + std::to_string(requestId) + ")");
  }
  void BanUrlUpdate(int32_t projectId, const std::string& blob) override {
    Calls.push_back(std::string("BanUrlUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + ")");
  }
  void BanUrlDelete(int32_t projectId, int32_t banURLId, uint8_t flags, const std::string& ids) override {
    Calls.push_back(std::string("BanUrlDelete(") + std::to_string(projectId) + "," + std::to_string(banURLId) + "," + std::to_string(flags) + "," + Quoted(ids) + ")");
  }
  void BanUrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("BanUrlEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(deleted) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void BanUrlAddBlock(int32_t projectId, const std::string& blob) override {
    Calls.push_back(std::string("BanUrlAddBlock(") + std::to_string(projectId) + "," + Quoted(blob) + ")");
  }
  void Reserved35(int32_t value, const std::string& text) override {
    Calls.push_back(std::string("Reserved35(") + std::to_string(value) + "," + Quoted(text) + ")");
  }
  void ResourceGet(uint32_t requestId, int32_t projectId, int32_t resourceId, uint8_t flags) override {
    Calls.push_back(std::string("ResourceGet(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + std::to_string(resourceId) + "," + std::to_string(flags) + ")");
  }
  void ResourcePut(uint32_t data, int32_t projectid, const std::string& resource, const std::string& category, int32_t flags) override {
    Calls.push_back(std::string("ResourcePut(") + std::to_string(data) + "," + std::to_string(projectid) + "," + Quoted(resource) + "," + Quoted(category) + "," + std::to_string(flags) + ")");
  }
  void ResourceLock(int32_t projectId, int32_t resourceId, uint8_t lock) override {
    Calls.push_back(std::string("ResourceLock(") + std::to_string(projectId) + "," + std::to_string(resourceId) + "," + std::to_string(lock) + ")");
  }
  void ResourceAddBlock(int32_t projectId, const std::string& resources, const std::string& category) override {
    Calls.push_back(std::string("ResourceAddBlock(") + std::to_string(projectId) + "," + Quoted(resources) + "," + Quoted(category) + ")");
  }
  void ResourceChangeCategory(int32_t projectid, int32_t catId, const std::string& resourceIds, const std::string& category) override {
    Calls.push_back(std::string("ResourceChangeCategory(") + std::to_string(projectid) + "," + std::to_string(catId) + "," + Quoted(resourceIds) + "," + Quoted(category) + ")");
  }
  void ResourceTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override {
    Calls.push_back(std::string("ResourceTransfer(") + std::to_string(sourceProjectId) + "," + std::to_string(destProjectId) + "," + std::to_string(mode) + "," + Quoted(category) + "," + Quoted(ids) + "," + std::to_string(categoryId) + ")");
  }
  void ResourceEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("ResourceEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(deleted) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void ResourceDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) override {
    Calls.push_back(std::string("ResourceDeletePend(") + std::to_string(projectid) + "," + Quoted(ids) + "," + std::to_string(flags) + ")");
  }
  void ResourceUpdate(int32_t projectId, const std::string& resource, const std::string& category) override {
    Calls.push_back(std::string("ResourceUpdate(") + std::to_string(projectId) + "," + Quoted(resource) + "," + Quoted(category) + ")");
  }
  void ResourceClone(const std::string& sourceProjectIds, const std::string& destProjectIds, const std::string& sourceResourceIds, const std::string& resources, const std::string& category, uint32_t requestId) override {
    Calls.push_back(std::string("ResourceClone(") + Quoted(sourceProjectIds) + "," + Quoted(destProjectIds) + "," + Quoted(sourceResourceIds) + "," + Quoted(resources) + "," + Quoted(category) + "," + std::to_string(requestId) + ")");
  }
  void UserAlarmSettings(const std::string& blob) override {
    Calls.push_back(std::string("UserAlarmSettings(") + Quoted(blob) + ")");
  }
  void UserSnippetSettings(const std::string& blob) override {
    Calls.push_back(std::string("UserSnippetSettings(") + Quoted(blob) + ")");
  }
  void UserCommandSend(const std::string& command) override {
    Calls.push_back(std::string("UserCommandSend(") + Quoted(command) + ")");
  }
  void UserUpdate(const std::string& userBlob, const std::string& password, const std::string& groups) override {
    Calls.push_back(std::string("UserUpdate(") + Quoted(userBlob) + "," + Quoted(password) + "," + Quoted(groups) + ")");
  }
  void UserDelete(int32_t id, uint8_t aDelete) override {
    Calls.push_back(std::string("UserDelete(") + std::to_string(id) + "," + std::to_string(aDelete) + ")");
  }
  void UserEnum(uint32_t requestId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("UserEnum(") + std::to_string(requestId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(flags) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void UserChangePassword(int32_t userId, const std::string& password) override {
    Calls.push_back(std::string("UserChangePassword(") + std::to_string(userId) + "," + Quoted(password) + ")");
  }
  void UserGUI(int32_t projectId, const std::string& config) override {
    Calls.push_back(std::string("UserGUI(") + std::to_string(projectId) + "," + Quoted(config) + ")");
  }
  void UserEnable(int32_t id) override {
    Calls.push_back(std::string("UserEnable(") + std::to_string(id) + ")");
  }
  void UserProjectSave(int32_t projectId, const std::string& blob) override {
    Calls.push_back(std::string("UserProjectSave(") + std::to_string(projectId) + "," + Quoted(blob) + ")");
  }
  void UserProjectStatsGet(const std::string& userIds, int32_t projectId, uint32_t requestId) override {
    Calls.push_back(std::string("UserProjectStatsGet(") + Quoted(userIds) + "," + std::to_string(projectId) + "," + std::to_string(requestId) + ")");
  }
  void UserPersonalTimeGet(const std::string& userIds, uint32_t requestId) override {
    Calls.push_back(std::string("UserPersonalTimeGet(") + Quoted(userIds) + "," + std::to_string(requestId) + ")");
  }
  void UserActiveTimeUpdate(int32_t userId, int32_t projectId, double activeTime, double pauseTime) override {
    Calls.push_back(std::string("UserActiveTimeUpdate(") + std::to_string(userId) + "," + std::to_string(projectId) + "," + fmt::format("{}", activeTime) + "," + fmt::format("{}", pauseTime) + ")");
  }
  void UserSearchSettings(const std::string& blob) override {
    Calls.push_back(std::string("UserSearchSettings(") + Quoted(blob) + ")");
  }
  void UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) override {
    Calls.push_back(std::string("UserGetAccessTimes(") + std::to_string(userId) + "," + std::to_string(projectId) + "," + std::to_string(data) + "," + std::to_string(async) + ")");
  }
  void UserAccessTimes(int32_t userId, int32_t projectId, const std::string& s) override {
    Calls.push_back(std::string("UserAccessTimes(") + std::to_string(userId) + "," + std::to_string(projectId) + "," + Quoted(s) + ")");
  }
  void ExportProject(uint32_t data, int32_t projectid, double lastModified, uint16_t flags, const std::string& authblob, const std::string& encryptpassword, const std::string& importusername, const std::string& importpassword) override {
    Calls.push_back(std::string("ExportProject(") + std::to_string(data) + "," + std::to_string(projectid) + "," + fmt::format("{}", lastModified) + "," + std::to_string(flags) + "," + Quoted(authblob) + "," + Quoted(encryptpassword) + "," + Quoted(importusername) + "," + Quoted(importpassword) + ")");
  }
  void ImportProject(uint32_t data, int32_t parentProjectid, const std::string& groups, const std::string& password, const std::string& title, const std::string& desc, uint16_t flags, const std::string& importusername, const std::string& importpassword) override {
    Calls.push_back(std::string("ImportProject(") + std::to_string(data) + "," + std::to_string(parentProjectid) + "," + Quoted(groups) + "," + Quoted(password) + "," + Quoted(title) + "," + Quoted(desc) + "," + std::to_string(flags) + "," + Quoted(importusername) + "," + Quoted(importpassword) + ")");
  }
  void ChatSend(int32_t destUserId, const std::string& s) override {
    Calls.push_back(std::string("ChatSend(") + std::to_string(destUserId) + "," + Quoted(s) + ")");
  }
  void Reserved48(int32_t value) override {
    Calls.push_back(std::string("Reserved48(") + std::to_string(value) + ")");
  }
  void BackupNow() override {
    Calls.push_back(std::string("BackupNow(") + "" + ")");
  }
  void PermissionsEnum(uint32_t requestId) override {
    Calls.push_back(std::string("PermissionsEnum(") + std::to_string(requestId) + ")");
  }
  void PermissionsUpdate(int32_t count, const std::string& recs) override {
    Calls.push_back(std::string("PermissionsUpdate(") + std::to_string(count) + "," + Quoted(recs) + ")");
  }
  void GroupsEnum(uint32_t requestId) override {
    Calls.push_back(std::string("GroupsEnum(") + std::to_string(requestId) + ")");
  }
  void GroupsUpdate(int32_t count, const std::string& recs) override {
    Calls.push_back(std::string("GroupsUpdate(") + std::to_string(count) + "," + Quoted(recs) + ")");
  }
  void UserGroupsEnum(uint32_t requestId) override {
    Calls.push_back(std::string("UserGroupsEnum(") + std::to_string(requestId) + ")");
  }
  void UserGroupsUpdate(int32_t count, const std::string& recs) override {
    Calls.push_back(std::string("UserGroupsUpdate(") + std::to_string(count) + "," + Quoted(recs) + ")");
  }
  void SnippetUpdate(int32_t projectId, const std::string& blob, const std::string& category) override {
    Calls.push_back(std::string("SnippetUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + "," + Quoted(category) + ")");
  }
  void SnippetChangeCategory(int32_t projectId, int32_t catId, const std::string& snippetIds, const std::string& category) override {
    Calls.push_back(std::string("SnippetChangeCategory(") + std::to_string(projectId) + "," + std::to_string(catId) + "," + Quoted(snippetIds) + "," + Quoted(category) + ")");
  }
  void SnippetTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override {
    Calls.push_back(std::string("SnippetTransfer(") + std::to_string(sourceProjectId) + "," + std::to_string(destProjectId) + "," + std::to_string(mode) + "," + Quoted(category) + "," + Quoted(ids) + "," + std::to_string(categoryId) + ")");
  }
  void SnippetEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("SnippetEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(flags) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void SnippetDelete(int32_t projectId, const std::string& snippetIds, uint8_t flags) override {
    Calls.push_back(std::string("SnippetDelete(") + std::to_string(projectId) + "," + Quoted(snippetIds) + "," + std::to_string(flags) + ")");
  }
  void SnippetAddBlock(int32_t projectId, const std::string& blob, const std::string& category) override {
    Calls.push_back(std::string("SnippetAddBlock(") + std::to_string(projectId) + "," + Quoted(blob) + "," + Quoted(category) + ")");
  }
  void UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) override {
    Calls.push_back(std::string("UrlDeletePend(") + std::to_string(projectId) + "," + Quoted(ids) + "," + std::to_string(permanent) + ")");
  }
  void ChatEnum(uint32_t requestId, int32_t projectId, double highestId) override {
    Calls.push_back(std::string("ChatEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", highestId) + ")");
  }
  void ChatClear(int32_t projectId, const std::string& ids, int32_t flags) override {
    Calls.push_back(std::string("ChatClear(") + std::to_string(projectId) + "," + Quoted(ids) + "," + std::to_string(flags) + ")");
  }
  void ProjectRecalcStats(int32_t projectId) override {
    Calls.push_back(std::string("ProjectRecalcStats(") + std::to_string(projectId) + ")");
  }
  void ProjectStatsGet(uint32_t requestId, const std::string& projectIds) override {
    Calls.push_back(std::string("ProjectStatsGet(") + std::to_string(requestId) + "," + Quoted(projectIds) + ")");
  }
  void UserStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) override {
    Calls.push_back(std::string("UserStatsGet(") + std::to_string(requestId) + "," + Quoted(userIds) + "," + fmt::format("{}", start) + "," + fmt::format("{}", end) + "," + fmt::format("{}", localOffset) + ")");
  }
  void ProjectUserStatsGet(uint32_t requestId, const std::string& userIds, const std::string& projectIds) override {
    Calls.push_back(std::string("ProjectUserStatsGet(") + std::to_string(requestId) + "," + Quoted(userIds) + "," + Quoted(projectIds) + ")");
  }
  void SessionStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) override {
    Calls.push_back(std::string("SessionStatsGet(") + std::to_string(requestId) + "," + Quoted(userIds) + "," + fmt::format("{}", start) + "," + fmt::format("{}", end) + "," + fmt::format("{}", localOffset) + ")");
  }
  void ConnectionEnum(uint32_t requestId, int32_t flag) override {
    Calls.push_back(std::string("ConnectionEnum(") + std::to_string(requestId) + "," + std::to_string(flag) + ")");
  }
  void ConnectionSetFlags(uint32_t session, int32_t flags) override {
    Calls.push_back(std::string("ConnectionSetFlags(") + std::to_string(session) + "," + std::to_string(flags) + ")");
  }
  void FolderEnum(uint32_t requestId, double lastModified, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("FolderEnum(") + std::to_string(requestId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void CategoryEnum(uint32_t requestId, int32_t projectId) override {
    Calls.push_back(std::string("CategoryEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + ")");
  }
  void CategoryUpdate(int32_t projectId, const std::string& blob) override {
    Calls.push_back(std::string("CategoryUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + ")");
  }
  void ProjectGetTemplate(uint32_t requestId, int32_t projectId) override {
    Calls.push_back(std::string("ProjectGetTemplate(") + std::to_string(requestId) + "," + std::to_string(projectId) + ")");
  }
  void TodoEnum(uint32_t requestId, int32_t userId) override {
    Calls.push_back(std::string("TodoEnum(") + std::to_string(requestId) + "," + std::to_string(userId) + ")");
  }
  void TodoUpdate(int32_t projectId, const std::string& blob) override {
    Calls.push_back(std::string("TodoUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + ")");
  }
  void TodoDelete(const std::string& ids, uint8_t flags) override {
    Calls.push_back(std::string("TodoDelete(") + Quoted(ids) + "," + std::to_string(flags) + ")");
  }
  void TodoLastView(double dt) override {
    Calls.push_back(std::string("TodoLastView(") + fmt::format("{}", dt) + ")");
  }
  void ToursEnum(uint32_t requestId, int32_t projectId, int32_t flags) override {
    Calls.push_back(std::string("ToursEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + std::to_string(flags) + ")");
  }
  void ToursUpdate(int32_t projectId, const std::string& blob, const std::string& newsites) override {
    Calls.push_back(std::string("ToursUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + "," + Quoted(newsites) + ")");
  }
  void ToursDelete(int32_t projectId, const std::string& ids, uint8_t flags) override {
    Calls.push_back(std::string("ToursDelete(") + std::to_string(projectId) + "," + Quoted(ids) + "," + std::to_string(flags) + ")");
  }
  void ToursUpdateSite(int32_t projectId, int32_t tourId, const std::string& sites, const std::string& indexes) override {
    Calls.push_back(std::string("ToursUpdateSite(") + std::to_string(projectId) + "," + std::to_string(tourId) + "," + Quoted(sites) + "," + Quoted(indexes) + ")");
  }
  void ToursDeleteSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes) override {
    Calls.push_back(std::string("ToursDeleteSite(") + std::to_string(projectId) + "," + std::to_string(tourId) + "," + Quoted(ids) + "," + Quoted(indexes) + ")");
  }
  void ToursMoveSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes, int32_t pos) override {
    Calls.push_back(std::string("ToursMoveSite(") + std::to_string(projectId) + "," + std::to_string(tourId) + "," + Quoted(ids) + "," + Quoted(indexes) + "," + std::to_string(pos) + ")");
  }
  void ServerStatusEnum(uint32_t requestId, double since) override {
    Calls.push_back(std::string("ServerStatusEnum(") + std::to_string(requestId) + "," + fmt::format("{}", since) + ")");
  }
  void BriefcaseEnum(uint32_t requestId, double since) override {
    Calls.push_back(std::string("BriefcaseEnum(") + std::to_string(requestId) + "," + fmt::format("{}", since) + ")");
  }
  void BriefcaseDelete(int32_t id) override {
    Calls.push_back(std::string("BriefcaseDelete(") + std::to_string(id) + ")");
  }
  void BackupConfigUpdate(const std::string& config) override {
    Calls.push_back(std::string("BackupConfigUpdate(") + Quoted(config) + ")");
  }
  void ForumPostEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) override {
    Calls.push_back(std::string("ForumPostEnum(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + fmt::format("{}", lastModified) + "," + std::to_string(flags) + "," + std::to_string(firstId) + "," + std::to_string(lastId) + ")");
  }
  void ForumPostUpdate(int32_t projectId, const std::string& blob, const std::string& mesgtext) override {
    Calls.push_back(std::string("ForumPostUpdate(") + std::to_string(projectId) + "," + Quoted(blob) + "," + Quoted(mesgtext) + ")");
  }
  void ForumPostDelete(int32_t projectId, const std::string& ids, int32_t flags) override {
    Calls.push_back(std::string("ForumPostDelete(") + std::to_string(projectId) + "," + Quoted(ids) + "," + std::to_string(flags) + ")");
  }
  void BackupRestore(int32_t backupId) override {
    Calls.push_back(std::string("BackupRestore(") + std::to_string(backupId) + ")");
  }
  void BackupEnum(uint32_t requestId) override {
    Calls.push_back(std::string("BackupEnum(") + std::to_string(requestId) + ")");
  }
  void BackupDelete(int32_t backupId) override {
    Calls.push_back(std::string("BackupDelete(") + std::to_string(backupId) + ")");
  }
  void Echo(int32_t code, int32_t value, const std::string& text) override {
    Calls.push_back(std::string("Echo(") + std::to_string(code) + "," + std::to_string(value) + "," + Quoted(text) + ")");
  }
  void TimeSync() override {
    Calls.push_back(std::string("TimeSync(") + "" + ")");
  }
  void NoticeBoardUpdate(const std::string& board) override {
    Calls.push_back(std::string("NoticeBoardUpdate(") + Quoted(board) + ")");
  }
  void DefCategoriesLoad(int32_t unused) override {
    Calls.push_back(std::string("DefCategoriesLoad(") + std::to_string(unused) + ")");
  }
  void DefCategoriesSave(const std::string& text) override {
    Calls.push_back(std::string("DefCategoriesSave(") + Quoted(text) + ")");
  }
  void ServerClose() override {
    Calls.push_back(std::string("ServerClose(") + "" + ")");
  }
  void BookmarkDeleteDateRange(int32_t projectId, double from, double to) override {
    Calls.push_back(std::string("BookmarkDeleteDateRange(") + std::to_string(projectId) + "," + fmt::format("{}", from) + "," + fmt::format("{}", to) + ")");
  }
  void SendMessage(int32_t code, int32_t value, const std::string& text) override {
    Calls.push_back(std::string("SendMessage(") + std::to_string(code) + "," + std::to_string(value) + "," + Quoted(text) + ")");
  }
  void TimeZoneEnum(uint32_t requestId) override {
    Calls.push_back(std::string("TimeZoneEnum(") + std::to_string(requestId) + ")");
  }
  int32_t ResourcePutCommit(uint32_t requestId, int32_t projectId, const std::string& resource, const std::string& category, int32_t flags, TStream& file) override {
    Calls.push_back(std::string("ResourcePutCommit(") + std::to_string(requestId) + "," + std::to_string(projectId) + "," + Quoted(resource) + "," + Quoted(category) + "," + std::to_string(flags) + "," + StreamText(file) + ")");
    return 0;
  }
  void UserTextPadSave(const std::string& blob) override {
    Calls.push_back(std::string("UserTextPadSave(") + Quoted(blob) + ")");
  }
  void SharedFileRequest(uint32_t requestId, const std::string& path, int32_t flags) override {
    Calls.push_back(std::string("SharedFileRequest(") + std::to_string(requestId) + "," + Quoted(path) + "," + std::to_string(flags) + ")");
  }
};

// Calls every operation a client sends (not Reserved35, which sends
// nothing, nor SendMessage, which only the server sends, nor
// ResourcePutCommit, which only the server builds).
inline void CallEveryOperation(IBrowserClient& c) {
  static const uint8_t link[2 * kLinkCheckRecordSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                        18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
  static const uint8_t flags[3 * kBookmarkFlagsRecordSize] = {9, 0, 0, 0, 1, 10, 0, 0, 0, 2, 11, 0, 0, 0, 3};
  c.Logon(std::string("username-3-1\x00\xff", 14), std::string("password-3-2\x00\xff", 14), std::string("newpassword-3-3\x00\xff", 17));
  c.LogonNewUser(std::string("userBlob-62-4\x00\xff", 15), std::string("password-62-5\x00\xff", 15), static_cast<uint16_t>(33394));
  c.Logoff();
  c.UrlEnum(2147493655u, -10008, 10.00095, static_cast<uint8_t>(20), -10011, -10012);
  c.AsyncStep(2147492661u, static_cast<uint8_t>(23));
  c.AsyncCancel(2147498663u);
  c.AsyncData(2147499664u, std::string("data-16-17\x00\xff", 12));
  c.OpenProject(-5018, static_cast<uint16_t>(32827));
  c.Search(2147491668u, -8021, std::string("searchBlob-8-22\x00\xff", 17));
  c.PointerMove(-7023, -7024);
  c.DeleteUrls(-115025, 115.00265, 115.00275, std::string("\x01\x00\x00\x00\x73\x00\x00\x00", 8));
  c.AddUrls(-11029, std::string("urls-11-30\x00\xff", 12));
  c.AddFolio(std::string("s-12-31\x00\xff", 9));
  c.AddBilling(std::string("s-13-32\x00\xff", 9));
  c.ServerConfigUpdate(std::string("config-14-33\x00\xff", 14));
  c.BookmarkUpdate(-17034, -17035, std::string("description-17-36\x00\xff", 19), std::string("comments-17-37\x00\xff", 16), -17038);
  c.BookmarkProps(-18039, std::string("blob-18-40\x00\xff", 12), std::string("category-18-41\x00\xff", 16), std::string("addkeywords-18-42\x00\xff", 19));
  c.BookmarkAdd(-19043, std::string("blob-19-44\x00\xff", 12));
  c.BookmarkDeletePend(-22045, std::string("\x01\x00\x00\x00\x16\x00\x00\x00", 8), static_cast<uint8_t>(69));
  c.BookmarkAddBlock(-23048, std::string("bookmarks-23-49\x00\xff", 17), std::string("category-23-50\x00\xff", 16), -23051);
  c.BookmarkEnum(2147503700u, -20053, 20.00545, static_cast<uint8_t>(75), -20056, -20057);
  c.BookmarkChangeCategory(-24058, -24059, std::string("\x01\x00\x00\x00\x18\x00\x00\x00", 8), std::string("category-24-61\x00\xff", 16));
  c.BookmarkTransfer(-127062, -127063, -127064, std::string("category-127-65\x00\xff", 17), std::string("\x01\x00\x00\x00\x7f\x00\x00\x00", 8), -127067);
  c.BookmarkGetByUrl(2147539716u, -56069, std::string("url-56-70\x00\xff", 11));
  c.BookmarkVerify(-58071, 2, link);
  c.BookmarkSetFlags(-61074, 3, flags);
  c.ProjectGetLimits(-93077, 2147576726u);
  c.ProjectPageDelete(-112079, -112080);
  c.ProjectPageCreate(-75081, 2147558730u);
  c.ProjectCategoriesUpdate(-25083, std::string("categories-25-84\x00\xff", 18));
  c.ProjectUpdate(-28085, std::string("project-28-86\x00\xff", 15));
  c.ProjectEnum(2147512735u, -29088, 29.00895);
  c.ProjectCreate(std::string("projectBlob-31-90\x00\xff", 19), std::string("bookmarksBlob-31-91\x00\xff", 21), std::string("snippetsBlob-31-92\x00\xff", 20), std::string("resourcesBlob-31-93\x00\xff", 21), std::string("\x01\x00\x00\x00\x1f\x00\x00\x00", 8), -31095, -31096, std::string("categoriesblob-31-97\x00\xff", 22));
  c.FolderDelete(-46098, static_cast<uint8_t>(145));
  c.ProjectLogBook(-87100, std::string("blob-87-101\x00\xff", 13));
  c.ProjectGetStatus(2147573750u, -90103);
  c.FolderUpdate(std::string("folder-85-104\x00\xff", 15), -85105, 2147568754u);
  c.BanUrlUpdate(-32107, std::string("blob-32-108\x00\xff", 13));
  c.BanUrlDelete(-69109, -69110, static_cast<uint8_t>(180), std::string("\x01\x00\x00\x00\x45\x00\x00\x00", 8));
  c.BanUrlEnum(2147516761u, -33114, 33.01155, static_cast<uint8_t>(149), -33117, -33118);
  c.BanUrlAddBlock(-128119, std::string("blob-128-120\x00\xff", 14));
  c.ResourceGet(2147519769u, -36122, -36123, static_cast<uint8_t>(160));
  c.ResourcePut(2147520773u, -37126, std::string("resource-37-127\x00\xff", 17), std::string("category-37-128\x00\xff", 17), -37129);
  c.ResourceLock(-38130, -38131, static_cast<uint8_t>(170));
  c.ResourceAddBlock(-39133, std::string("resources-39-134\x00\xff", 18), std::string("category-39-135\x00\xff", 17));
  c.ResourceChangeCategory(-40136, -40137, std::string("\x01\x00\x00\x00\x28\x00\x00\x00", 8), std::string("category-40-139\x00\xff", 17));
  c.ResourceTransfer(-125140, -125141, -125142, std::string("category-125-143\x00\xff", 18), std::string("\x01\x00\x00\x00\x7d\x00\x00\x00", 8), -125145);
  c.ResourceEnum(2147517794u, -34147, 34.01485, static_cast<uint8_t>(183), -34150, -34151);
  c.ResourceDeletePend(-41152, std::string("\x01\x00\x00\x00\x29\x00\x00\x00", 8), static_cast<uint8_t>(195));
  c.ResourceUpdate(-72155, std::string("resource-72-156\x00\xff", 17), std::string("category-72-157\x00\xff", 17));
  c.ResourceClone(std::string("\x01\x00\x00\x00\x56\x00\x00\x00", 8), std::string("\x01\x00\x00\x00\x56\x00\x00\x00", 8), std::string("\x01\x00\x00\x00\x56\x00\x00\x00", 8), std::string("resources-86-161\x00\xff", 18), std::string("category-86-162\x00\xff", 17), 2147569811u);
  c.UserAlarmSettings(std::string("blob-43-164\x00\xff", 13));
  c.UserSnippetSettings(std::string("blob-73-165\x00\xff", 13));
  c.UserCommandSend(std::string("command-74-166\x00\xff", 16));
  c.UserUpdate(std::string("userBlob-52-167\x00\xff", 17), std::string("password-52-168\x00\xff", 17), std::string("\x01\x00\x00\x00\x34\x00\x00\x00", 8));
  c.UserDelete(-53170, static_cast<uint8_t>(224));
  c.UserEnum(2147538820u, 55.01735, static_cast<uint8_t>(229), -55175, -55176);
  c.UserChangePassword(-57177, std::string("password-57-178\x00\xff", 17));
  c.UserGUI(-42179, std::string("config-42-180\x00\xff", 15));
  c.UserEnable(-67181);
  c.UserProjectSave(-70182, std::string("blob-70-183\x00\xff", 13));
  c.UserProjectStatsGet(std::string("\x01\x00\x00\x00\x50\x00\x00\x00", 8), -80185, 2147563834u);
  c.UserPersonalTimeGet(std::string("\x01\x00\x00\x00\x51\x00\x00\x00", 8), 2147564836u);
  c.UserActiveTimeUpdate(-82189, -82190, 82.01915, 82.01925);
  c.UserSearchSettings(std::string("blob-88-193\x00\xff", 13));
  c.UserGetAccessTimes(-107194, -107195, 2147590844u, static_cast<uint8_t>(48));
  c.UserAccessTimes(-108198, -108199, std::string("s-108-200\x00\xff", 11));
  c.ExportProject(2147527849u, -44202, 44.02035, static_cast<uint16_t>(33212), std::string("authblob-44-205\x00\xff", 17), std::string("encryptpassword-44-206\x00\xff", 24), std::string("importusername-44-207\x00\xff", 23), std::string("importpassword-44-208\x00\xff", 23));
  c.ImportProject(2147528857u, -45210, std::string("\x01\x00\x00\x00\x2d\x00\x00\x00", 8), std::string("password-45-212\x00\xff", 17), std::string("title-45-213\x00\xff", 14), std::string("desc-45-214\x00\xff", 13), static_cast<uint16_t>(33223), std::string("importusername-45-216\x00\xff", 23), std::string("importpassword-45-217\x00\xff", 23));
  c.ChatSend(-47218, std::string("s-47-219\x00\xff", 10));
  c.Reserved48(-48220);
  c.BackupNow();
  c.PermissionsEnum(2147532869u);
  c.PermissionsUpdate(-54222, std::string("recs-54-223\x00\xff", 13));
  c.GroupsEnum(2147533872u);
  c.GroupsUpdate(-51225, std::string("recs-51-226\x00\xff", 13));
  c.UserGroupsEnum(2147542875u);
  c.UserGroupsUpdate(-60228, std::string("recs-60-229\x00\xff", 13));
  c.SnippetUpdate(-63230, std::string("blob-63-231\x00\xff", 13), std::string("category-63-232\x00\xff", 17));
  c.SnippetChangeCategory(-64233, -64234, std::string("\x01\x00\x00\x00\x40\x00\x00\x00", 8), std::string("category-64-236\x00\xff", 17));
  c.SnippetTransfer(-126237, -126238, -126239, std::string("category-126-240\x00\xff", 18), std::string("\x01\x00\x00\x00\x7e\x00\x00\x00", 8), -126242);
  c.SnippetEnum(2147548891u, -65244, 65.02455, -65246, -65247, -65248);
  c.SnippetDelete(-66249, std::string("\x01\x00\x00\x00\x42\x00\x00\x00", 8), static_cast<uint8_t>(61));
  c.SnippetAddBlock(-106252, std::string("blob-106-253\x00\xff", 14), std::string("category-106-254\x00\xff", 18));
  c.UrlDeletePend(-71255, std::string("\x01\x00\x00\x00\x47\x00\x00\x00", 8), static_cast<uint8_t>(72));
  c.ChatEnum(2147601906u, -118259, 118.02605);
  c.ChatClear(-119261, std::string("\x01\x00\x00\x00\x77\x00\x00\x00", 8), -119263);
  c.ProjectRecalcStats(-117264);
  c.ProjectStatsGet(2147559913u, std::string("\x01\x00\x00\x00\x4c\x00\x00\x00", 8));
  c.UserStatsGet(2147561915u, std::string("\x01\x00\x00\x00\x4e\x00\x00\x00", 8), 78.02695, 78.02705, 78.02715);
  c.ProjectUserStatsGet(2147560920u, std::string("\x01\x00\x00\x00\x4d\x00\x00\x00", 8), std::string("\x01\x00\x00\x00\x4d\x00\x00\x00", 8));
  c.SessionStatsGet(2147562923u, std::string("\x01\x00\x00\x00\x4f\x00\x00\x00", 8), 79.02775, 79.02785, 79.02795);
  c.ConnectionEnum(2147567928u, -84281);
  c.ConnectionSetFlags(2147588930u, -105283);
  c.FolderEnum(2147572932u, 89.02855, -89286, -89287);
  c.CategoryEnum(2147574936u, -91289);
  c.CategoryUpdate(-97290, std::string("blob-97-291\x00\xff", 13));
  c.ProjectGetTemplate(2147575940u, -92293);
  c.TodoEnum(2147577942u, -94295);
  c.TodoUpdate(-95296, std::string("blob-95-297\x00\xff", 13));
  c.TodoDelete(std::string("\x01\x00\x00\x00\x60\x00\x00\x00", 8), static_cast<uint8_t>(139));
  c.TodoLastView(114.03005);
  c.ToursEnum(2147581949u, -98302, -98303);
  c.ToursUpdate(-99304, std::string("blob-99-305\x00\xff", 13), std::string("newsites-99-306\x00\xff", 17));
  c.ToursDelete(-100307, std::string("\x01\x00\x00\x00\x64\x00\x00\x00", 8), static_cast<uint8_t>(153));
  c.ToursUpdateSite(-101310, -101311, std::string("sites-101-312\x00\xff", 15), std::string("indexes-101-313\x00\xff", 17));
  c.ToursDeleteSite(-102314, -102315, std::string("\x01\x00\x00\x00\x66\x00\x00\x00", 8), std::string("indexes-102-317\x00\xff", 17));
  c.ToursMoveSite(-103318, -103319, std::string("\x01\x00\x00\x00\x67\x00\x00\x00", 8), std::string("indexes-103-321\x00\xff", 17), -103322);
  c.ServerStatusEnum(2147587971u, 104.03245);
  c.BriefcaseEnum(2147593973u, 110.03265);
  c.BriefcaseDelete(-111327);
  c.BackupConfigUpdate(std::string("config-121-328\x00\xff", 16));
  c.ForumPostEnum(2147619977u, -136330, 136.03315, -136332, -136333, -136334);
  c.ForumPostUpdate(-137335, std::string("blob-137-336\x00\xff", 14), std::string("mesgtext-137-337\x00\xff", 18));
  c.ForumPostDelete(-138338, std::string("\x01\x00\x00\x00\x8a\x00\x00\x00", 8), -138340);
  c.BackupRestore(-122341);
  c.BackupEnum(2147606990u);
  c.BackupDelete(-124343);
  c.Echo(-120344, -120345, std::string("text-120-346\x00\xff", 14));
  c.TimeSync();
  c.NoticeBoardUpdate(std::string("board-130-347\x00\xff", 15));
  c.DefCategoriesLoad(-131348);
  c.DefCategoriesSave(std::string("text-132-349\x00\xff", 14));
  c.ServerClose();
  c.BookmarkDeleteDateRange(-135350, 135.03515, 135.03525);
  c.TimeZoneEnum(2147593001u);
  c.UserTextPadSave(std::string("blob-134-354\x00\xff", 14));
  c.SharedFileRequest(2147623003u, std::string("path-139-356\x00\xff", 14), -139357);
}

}  // namespace catalogue
