// Generated from the operation list once; edit by hand since.
// Each method sends one request: the operation's number, the session
// handle as context, the fields in the operation's order.
#include "rpc/BrowserClient.h"

#include <cmath>

#include "core/TimeUtils.h"
#include "core/debug.h"

namespace {

// "hh:nn:ss" of a date-time, for trace lines.
std::string TraceTime(double dateTime) {
  const int seconds = TimeOfDayMs(dateTime) / 1000;
  return fmt::sprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
// A duration in days as whole seconds, for trace lines.
int TraceSeconds(double days) { return static_cast<int>(std::lround(days * 86400.0)); }

}  // namespace

void TBrowserClient::Logon(const std::string& username, const std::string& password, const std::string& newpassword) {
  if (TraceOn) DEA("TBrowserClient.Logon(username=%s,password=****,newpassword=****)", username);
  std::unique_ptr<TRPCData> p = NewRequest(opLogon);
  p->PutString(username);
  p->PutString(password);
  p->PutString(newpassword);
  Send(p);
  if (TraceOn) DL("TBrowserClient.Logon");
}

void TBrowserClient::LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) {
  if (TraceOn) DEA("TBrowserClient.LogonNewUser(userBlob=%s,password=****,aFlags=%d)", SizeText(userBlob), aFlags);
  std::unique_ptr<TRPCData> p = NewRequest(opLogonNewUser);
  p->PutString(userBlob);
  p->PutString(password);
  p->PutU16(aFlags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.LogonNewUser");
}

void TBrowserClient::Logoff() {
  if (TraceOn) DEA("TBrowserClient.Logoff()");
  std::unique_ptr<TRPCData> p = NewRequest(opLogoff);
  Send(p);
  if (TraceOn) DL("TBrowserClient.Logoff");
}

void TBrowserClient::UrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opUrlEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutU8(flags);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::AsyncStep(uint32_t requestId, uint8_t aContinue) {
  std::unique_ptr<TRPCData> p = NewRequest(opAsyncStep);
  p->PutU32(requestId);
  p->PutU8(aContinue);
  Send(p);
}

void TBrowserClient::AsyncCancel(uint32_t requestId) {
  if (fDetachingWithoutSession) return;  // no session: the server holds no request of ours
  std::unique_ptr<TRPCData> p = NewRequest(opAsyncCancel);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::AsyncData(uint32_t requestId, const std::string& data) {
  std::unique_ptr<TRPCData> p = NewRequest(opAsyncData);
  p->PutU32(requestId);
  p->PutString(data);
  Send(p);
}

void TBrowserClient::PointerMove(int32_t x, int32_t y) {
  std::unique_ptr<TRPCData> p = NewRequest(opPointerMove);
  p->PutI32(x);
  p->PutI32(y);
  Send(p);
}

void TBrowserClient::DeleteUrls(int32_t projectId, double dt, double uctdiff, const std::string& ids) {
  if (TraceOn) DEA("TBrowserClient.DeleteUrls(projectId=%d,dt=%s,uctdiff=%d,ids=%s)", projectId, TraceTime(dt), TraceSeconds(uctdiff), ids);
  std::unique_ptr<TRPCData> p = NewRequest(opDeleteUrls);
  p->PutI32(projectId);
  p->PutF64(dt);
  p->PutF64(uctdiff);
  p->PutString(ids);
  Send(p);
  if (TraceOn) DL("TBrowserClient.DeleteUrls");
}

void TBrowserClient::AddUrls(int32_t projectId, const std::string& urls) {
  std::unique_ptr<TRPCData> p = NewRequest(opAddUrls);
  p->PutI32(projectId);
  p->PutString(urls);
  Send(p);
}

void TBrowserClient::AddFolio(const std::string& s) {
  if (TraceOn) DEA("TBrowserClient.AddFolio(s=%s)", s);
  std::unique_ptr<TRPCData> p = NewRequest(opAddFolio);
  p->PutString(s);
  Send(p);
  if (TraceOn) DL("TBrowserClient.AddFolio");
}

void TBrowserClient::AddBilling(const std::string& s) {
  std::unique_ptr<TRPCData> p = NewRequest(opAddBilling);
  p->PutString(s);
  Send(p);
}

void TBrowserClient::ServerConfigUpdate(const std::string& config) {
  std::unique_ptr<TRPCData> p = NewRequest(opServerConfigUpdate);
  p->PutString(config);
  Send(p);
}

void TBrowserClient::BookmarkUpdate(int32_t projectId, int32_t bookmarkId, const std::string& description, const std::string& comments, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkUpdate);
  p->PutI32(projectId);
  p->PutI32(bookmarkId);
  p->PutString(description);
  p->PutString(comments);
  p->PutI32(flags);
  Send(p);
}

void TBrowserClient::BookmarkProps(int32_t projectid, const std::string& blob, const std::string& category, const std::string& addkeywords) {
  if (TraceOn) DEA("TBrowserClient.BookmarkProps(projectid=%d,blob=%s,category=%s,addkeywords=%s)", projectid, SizeText(blob), category, addkeywords);
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkProps);
  p->PutI32(projectid);
  p->PutString(blob);
  p->PutString(category);
  p->PutString(addkeywords);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BookmarkProps");
}

void TBrowserClient::BookmarkAdd(int32_t projectid, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.BookmarkAdd(projectid=%d,blob=%s)", projectid, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkAdd);
  p->PutI32(projectid);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BookmarkAdd");
}

void TBrowserClient::BookmarkDeletePend(int32_t projectid, const std::string& bookmarkIds, uint8_t flags) {
  if (TraceOn) DEA("TBrowserClient.BookmarkDeletePend(projectid=%d,bookmarkIds=%s,flags=%d)", projectid, SizeText(bookmarkIds), flags);
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkDeletePend);
  p->PutI32(projectid);
  p->PutString(bookmarkIds);
  p->PutU8(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BookmarkDeletePend");
}

void TBrowserClient::BookmarkAddBlock(int32_t projectId, const std::string& bookmarks, const std::string& category, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkAddBlock);
  p->PutI32(projectId);
  p->PutString(bookmarks);
  p->PutString(category);
  p->PutI32(flags);
  Send(p);
}

void TBrowserClient::BookmarkEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutU8(deleted);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::BookmarkChangeCategory(int32_t projectid, int32_t catId, const std::string& bookmarkIds, const std::string& category) {
  if (TraceOn) DEA("TBrowserClient.BookmarkChangeCategory(projectid=%d,catId=%d,bookmarkIds=%s,category=%s)", projectid, catId, SizeText(bookmarkIds), category);
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkChangeCategory);
  p->PutI32(projectid);
  p->PutI32(catId);
  p->PutString(bookmarkIds);
  p->PutString(category);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BookmarkChangeCategory");
}

void TBrowserClient::BookmarkTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkTransfer);
  p->PutI32(sourceProjectId);
  p->PutI32(destProjectId);
  p->PutI32(mode);
  p->PutString(category);
  p->PutString(ids);
  p->PutI32(categoryId);
  Send(p);
}

void TBrowserClient::BookmarkGetByUrl(uint32_t requestId, int32_t projectId, const std::string& url) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkGetByUrl);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutString(url);
  Send(p);
}

void TBrowserClient::BookmarkVerify(int32_t projectId, int32_t count, const void* records) {
  if (TraceOn) DEA("TBrowserClient.BookmarkVerify(projectId=%d,count=%d,@rec=$%p)", projectId, count, records);
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkVerify);
  p->PutI32(projectId);
  p->PutI32(count);
  p->PutData(records, static_cast<int64_t>(count) * kLinkCheckRecordSize);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BookmarkVerify");
}

void TBrowserClient::BookmarkSetFlags(int32_t projectId, int32_t count, const void* records) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkSetFlags);
  p->PutI32(projectId);
  p->PutI32(count);
  p->PutData(records, static_cast<int64_t>(count) * kBookmarkFlagsRecordSize);
  Send(p);
}

void TBrowserClient::ProjectGetLimits(int32_t projectId, uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectGetLimits);
  p->PutI32(projectId);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::ProjectPageDelete(int32_t projectId, int32_t resourceId) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectPageDelete);
  p->PutI32(projectId);
  p->PutI32(resourceId);
  Send(p);
}

void TBrowserClient::ProjectPageCreate(int32_t projectId, uint32_t caller) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectPageCreate);
  p->PutI32(projectId);
  p->PutU32(caller);
  Send(p);
}

void TBrowserClient::ProjectCategoriesUpdate(int32_t projectId, const std::string& categories) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectCategoriesUpdate);
  p->PutI32(projectId);
  p->PutString(categories);
  Send(p);
}

void TBrowserClient::ProjectUpdate(int32_t projectId, const std::string& project) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectUpdate);
  p->PutI32(projectId);
  p->PutString(project);
  Send(p);
}

void TBrowserClient::ProjectEnum(uint32_t requestId, int32_t projectId, double lastModified) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  Send(p);
}

void TBrowserClient::ProjectCreate(const std::string& projectBlob, const std::string& bookmarksBlob, const std::string& snippetsBlob, const std::string& resourcesBlob, const std::string& groupIds, int32_t templateProjectId, int32_t flags, const std::string& categoriesblob) {
  if (TraceOn) DEA("TBrowserClient.ProjectCreate(projectBlob=%s,bookmarksBlob=%s,snippetsBlob=%s,resourcesBlob=%s,groupIds=%s,templateProjectId=%d,flags=%d,categoriesblob=%s)", SizeText(projectBlob), SizeText(bookmarksBlob), SizeText(snippetsBlob), SizeText(resourcesBlob), SizeText(groupIds), templateProjectId, flags, SizeText(categoriesblob));
  std::unique_ptr<TRPCData> p = NewRequest(opProjectCreate);
  p->PutString(projectBlob);
  p->PutString(bookmarksBlob);
  p->PutString(snippetsBlob);
  p->PutString(resourcesBlob);
  p->PutString(groupIds);
  p->PutI32(templateProjectId);
  p->PutI32(flags);
  p->PutString(categoriesblob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ProjectCreate");
}

void TBrowserClient::FolderDelete(int32_t folderId, uint8_t flag) {
  if (TraceOn) DEA("TBrowserClient.FolderDelete(folderId=%d,flag=%d)", folderId, flag);
  std::unique_ptr<TRPCData> p = NewRequest(opFolderDelete);
  p->PutI32(folderId);
  p->PutU8(flag);
  Send(p);
  if (TraceOn) DL("TBrowserClient.FolderDelete");
}

void TBrowserClient::ProjectLogBook(int32_t projectid, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.ProjectLogBook(projectid=%d,blob=%s)", projectid, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opProjectLogBook);
  p->PutI32(projectid);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ProjectLogBook");
}

void TBrowserClient::ProjectGetStatus(uint32_t data, int32_t projectid) {
  if (TraceOn) DEA("TBrowserClient.ProjectGetStatus(data=%d,projectid=%d)", data, projectid);
  std::unique_ptr<TRPCData> p = NewRequest(opProjectGetStatus);
  p->PutU32(data);
  p->PutI32(projectid);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ProjectGetStatus");
}

void TBrowserClient::FolderUpdate(const std::string& folder, int32_t reserved, uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opFolderUpdate);
  p->PutString(folder);
  p->PutI32(reserved);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::BanUrlUpdate(int32_t projectId, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.BanUrlUpdate(projectId=%d,blob=%s)", projectId, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opBanUrlUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BanUrlUpdate");
}

void TBrowserClient::BanUrlDelete(int32_t projectId, int32_t banURLId, uint8_t flags, const std::string& ids) {
  if (TraceOn) DEA("TBrowserClient.BanUrlDelete(projectId=%d,banURLId=%d,flags=%d,ids=%s)", projectId, banURLId, flags, ids);
  std::unique_ptr<TRPCData> p = NewRequest(opBanUrlDelete);
  p->PutI32(projectId);
  p->PutI32(banURLId);
  p->PutU8(flags);
  p->PutString(ids);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BanUrlDelete");
}

void TBrowserClient::BanUrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBanUrlEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutU8(deleted);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::BanUrlAddBlock(int32_t projectId, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.BanUrlAddBlock(projectId=%d,blob=%s)", projectId, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opBanUrlAddBlock);
  p->PutI32(projectId);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BanUrlAddBlock");
}

void TBrowserClient::ResourceGet(uint32_t requestId, int32_t projectId, int32_t resourceId, uint8_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceGet);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutI32(resourceId);
  p->PutU8(flags);
  Send(p);
}

void TBrowserClient::ResourcePut(uint32_t data, int32_t projectid, const std::string& resource, const std::string& category, int32_t flags) {
  if (TraceOn) DEA("TBrowserClient.ResourcePut(data=%d,projectid=%d,resource=%s,category=%s,flags=%d)", data, projectid, SizeText(resource), category, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opResourcePut);
  p->PutU32(data);
  p->PutI32(projectid);
  p->PutString(resource);
  p->PutString(category);
  p->PutI32(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ResourcePut");
}

void TBrowserClient::ResourceLock(int32_t projectId, int32_t resourceId, uint8_t lock) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceLock);
  p->PutI32(projectId);
  p->PutI32(resourceId);
  p->PutU8(lock);
  Send(p);
}

void TBrowserClient::ResourceAddBlock(int32_t projectId, const std::string& resources, const std::string& category) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceAddBlock);
  p->PutI32(projectId);
  p->PutString(resources);
  p->PutString(category);
  Send(p);
}

void TBrowserClient::ResourceChangeCategory(int32_t projectid, int32_t catId, const std::string& resourceIds, const std::string& category) {
  if (TraceOn) DEA("TBrowserClient.ResourceChangeCategory(projectid=%d,catId=%d,resourceIds=%s,category=%s)", projectid, catId, SizeText(resourceIds), category);
  std::unique_ptr<TRPCData> p = NewRequest(opResourceChangeCategory);
  p->PutI32(projectid);
  p->PutI32(catId);
  p->PutString(resourceIds);
  p->PutString(category);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ResourceChangeCategory");
}

void TBrowserClient::ResourceTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceTransfer);
  p->PutI32(sourceProjectId);
  p->PutI32(destProjectId);
  p->PutI32(mode);
  p->PutString(category);
  p->PutString(ids);
  p->PutI32(categoryId);
  Send(p);
}

void TBrowserClient::ResourceEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutU8(deleted);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::ResourceDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) {
  if (TraceOn) DEA("TBrowserClient.ResourceDeletePend(projectid=%d,ids=%s,flags=%d)", projectid, ids, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opResourceDeletePend);
  p->PutI32(projectid);
  p->PutString(ids);
  p->PutU8(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ResourceDeletePend");
}

void TBrowserClient::ResourceUpdate(int32_t projectId, const std::string& resource, const std::string& category) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceUpdate);
  p->PutI32(projectId);
  p->PutString(resource);
  p->PutString(category);
  Send(p);
}

void TBrowserClient::ResourceClone(const std::string& sourceProjectIds, const std::string& destProjectIds, const std::string& sourceResourceIds, const std::string& resources, const std::string& category, uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opResourceClone);
  p->PutString(sourceProjectIds);
  p->PutString(destProjectIds);
  p->PutString(sourceResourceIds);
  p->PutString(resources);
  p->PutString(category);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::UserAlarmSettings(const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.UserAlarmSettings(blob=%s)", SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opUserAlarmSettings);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserAlarmSettings");
}

void TBrowserClient::UserSnippetSettings(const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.UserSnippetSettings(blob=%s)", SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opUserSnippetSettings);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserSnippetSettings");
}

void TBrowserClient::UserCommandSend(const std::string& command) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserCommandSend);
  p->PutString(command);
  Send(p);
}

void TBrowserClient::UserUpdate(const std::string& userBlob, const std::string& password, const std::string& groups) {
  if (TraceOn) DEA("TBrowserClient.UserUpdate(userBlob=%s,password=****,groups=%s)", SizeText(userBlob), SizeText(groups));
  std::unique_ptr<TRPCData> p = NewRequest(opUserUpdate);
  p->PutString(userBlob);
  p->PutString(password);
  p->PutString(groups);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserUpdate");
}

void TBrowserClient::UserDelete(int32_t id, uint8_t aDelete) {
  if (TraceOn) DEA("TBrowserClient.UserDelete(id=%d,delete=%s)", id, BoolText[aDelete != 0]);
  std::unique_ptr<TRPCData> p = NewRequest(opUserDelete);
  p->PutI32(id);
  p->PutU8(aDelete);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserDelete");
}

void TBrowserClient::UserEnum(uint32_t requestId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserEnum);
  p->PutU32(requestId);
  p->PutF64(lastModified);
  p->PutU8(flags);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::UserChangePassword(int32_t userId, const std::string& password) {
  if (TraceOn) DEA("TBrowserClient.UserChangePassword(userId=%d,password=****)", userId);
  std::unique_ptr<TRPCData> p = NewRequest(opUserChangePassword);
  p->PutI32(userId);
  p->PutString(password);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserChangePassword");
}

void TBrowserClient::UserGUI(int32_t projectId, const std::string& config) {
  if (TraceOn) DEA("TBrowserClient.UserGUI(projectId=%d,config=%s)", projectId, SizeText(config));
  std::unique_ptr<TRPCData> p = NewRequest(opUserGUI);
  p->PutI32(projectId);
  p->PutString(config);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserGUI");
}

void TBrowserClient::UserEnable(int32_t id) {
  if (TraceOn) DEA("TBrowserClient.UserEnable(id=%d)", id);
  std::unique_ptr<TRPCData> p = NewRequest(opUserEnable);
  p->PutI32(id);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserEnable");
}

void TBrowserClient::UserProjectSave(int32_t projectId, const std::string& blob) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserProjectSave);
  p->PutI32(projectId);
  p->PutString(blob);
  Send(p);
}

void TBrowserClient::UserProjectStatsGet(const std::string& userIds, int32_t projectId, uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserProjectStatsGet);
  p->PutString(userIds);
  p->PutI32(projectId);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::UserPersonalTimeGet(const std::string& userIds, uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserPersonalTimeGet);
  p->PutString(userIds);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::UserActiveTimeUpdate(int32_t userId, int32_t projectId, double activeTime, double pauseTime) {
  if (TraceOn) DEA("TBrowserClient.UserActiveTimeUpdate(userId=%d,projectId=%d,activeTime=%d,pauseTime=%d)", userId, projectId, TraceSeconds(activeTime), TraceSeconds(pauseTime));
  std::unique_ptr<TRPCData> p = NewRequest(opUserActiveTimeUpdate);
  p->PutI32(userId);
  p->PutI32(projectId);
  p->PutF64(activeTime);
  p->PutF64(pauseTime);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserActiveTimeUpdate");
}

void TBrowserClient::UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) {
  if (ServerInfo.Build <= 5) return;  // older servers do not know it
  if (TraceOn) DEA("TBrowserClient.UserGetAccessTimes(userId=%d,projectId=%d,data=%d,async=%s)", userId, projectId, data, BoolText[async != 0]);
  std::unique_ptr<TRPCData> p = NewRequest(opUserGetAccessTimes);
  p->PutI32(userId);
  p->PutI32(projectId);
  p->PutU32(data);
  p->PutU8(async);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserGetAccessTimes");
}

void TBrowserClient::UserAccessTimes(int32_t userId, int32_t projectId, const std::string& s) {
  if (ServerInfo.Build <= 5) return;  // older servers do not know it
  if (TraceOn) DEA("TBrowserClient.UserAccessTimes(userId=%d,projectId=%d,s=%s)", userId, projectId, SizeText(s));
  std::unique_ptr<TRPCData> p = NewRequest(opUserAccessTimes);
  p->PutI32(userId);
  p->PutI32(projectId);
  p->PutString(s);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserAccessTimes");
}

void TBrowserClient::ExportProject(uint32_t data, int32_t projectid, double lastModified, uint16_t flags, const std::string& authblob, const std::string& encryptpassword, const std::string& importusername, const std::string& importpassword) {
  if (TraceOn) DEA("TBrowserClient.ExportProject(data=%d,projectid=%d,lastModified=%.3f,flags=$%x,authblob=%s,encryptpassword=****,importusername=%s,importpassword=****)", data, projectid, lastModified, flags, SizeText(authblob), importusername);
  std::unique_ptr<TRPCData> p = NewRequest(opExportProject);
  p->PutU32(data);
  p->PutI32(projectid);
  p->PutF64(lastModified);
  p->PutU16(flags);
  p->PutString(authblob);
  p->PutString(encryptpassword);
  p->PutString(importusername);
  p->PutString(importpassword);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ExportProject");
}

void TBrowserClient::ImportProject(uint32_t data, int32_t parentProjectid, const std::string& groups, const std::string& password, const std::string& title, const std::string& desc, uint16_t flags, const std::string& importusername, const std::string& importpassword) {
  if (TraceOn) DEA("TBrowserClient.ImportProject(data=%d,parentProjectid=%d,title=%s,desc=%s,groups=%s,password=****,flags=%d,importusername=%s,importpassword=***)", data, parentProjectid, title, desc, SizeText(groups), flags, importusername);
  std::unique_ptr<TRPCData> p = NewRequest(opImportProject);
  p->PutU32(data);
  p->PutI32(parentProjectid);
  p->PutString(groups);
  p->PutString(password);
  p->PutString(title);
  p->PutString(desc);
  p->PutU16(flags);
  p->PutString(importusername);
  p->PutString(importpassword);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ImportProject");
}

void TBrowserClient::ChatSend(int32_t destUserId, const std::string& s) {
  if (TraceOn) DEA("TBrowserClient.ChatSend(destUserId=%d,s=%s)", destUserId, s);
  std::unique_ptr<TRPCData> p = NewRequest(opChatSend);
  p->PutI32(destUserId);
  p->PutString(s);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ChatSend");
}

void TBrowserClient::Reserved48(int32_t value) {
  std::unique_ptr<TRPCData> p = NewRequest(opReserved48);
  p->PutI32(value);
  Send(p);
}

void TBrowserClient::BackupNow() {
  std::unique_ptr<TRPCData> p = NewRequest(opBackupNow);
  Send(p);
}

void TBrowserClient::PermissionsEnum(uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opPermissionsEnum);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::PermissionsUpdate(int32_t count, const std::string& recs) {
  if (TraceOn) DEA("TBrowserClient.PermissionsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::unique_ptr<TRPCData> p = NewRequest(opPermissionsUpdate);
  p->PutI32(count);
  p->PutString(recs);
  Send(p);
  if (TraceOn) DL("TBrowserClient.PermissionsUpdate");
}

void TBrowserClient::GroupsEnum(uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opGroupsEnum);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::GroupsUpdate(int32_t count, const std::string& recs) {
  if (TraceOn) DEA("TBrowserClient.GroupsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::unique_ptr<TRPCData> p = NewRequest(opGroupsUpdate);
  p->PutI32(count);
  p->PutString(recs);
  Send(p);
  if (TraceOn) DL("TBrowserClient.GroupsUpdate");
}

void TBrowserClient::UserGroupsEnum(uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserGroupsEnum);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::UserGroupsUpdate(int32_t count, const std::string& recs) {
  if (TraceOn) DEA("TBrowserClient.UserGroupsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::unique_ptr<TRPCData> p = NewRequest(opUserGroupsUpdate);
  p->PutI32(count);
  p->PutString(recs);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserGroupsUpdate");
}

void TBrowserClient::SnippetUpdate(int32_t projectId, const std::string& blob, const std::string& category) {
  if (TraceOn) DEA("TBrowserClient.SnippetUpdate(projectId=%d,blob=%s,category=%s)", projectId, SizeText(blob), category);
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  p->PutString(category);
  Send(p);
  if (TraceOn) DL("TBrowserClient.SnippetUpdate");
}

void TBrowserClient::SnippetChangeCategory(int32_t projectId, int32_t catId, const std::string& snippetIds, const std::string& category) {
  if (TraceOn) DEA("TBrowserClient.SnippetChangeCategory(projectId=%d,catId=%d,snippetIds=%s,category=%s)", projectId, catId, SizeText(snippetIds), category);
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetChangeCategory);
  p->PutI32(projectId);
  p->PutI32(catId);
  p->PutString(snippetIds);
  p->PutString(category);
  Send(p);
  if (TraceOn) DL("TBrowserClient.SnippetChangeCategory");
}

void TBrowserClient::SnippetTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) {
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetTransfer);
  p->PutI32(sourceProjectId);
  p->PutI32(destProjectId);
  p->PutI32(mode);
  p->PutString(category);
  p->PutString(ids);
  p->PutI32(categoryId);
  Send(p);
}

void TBrowserClient::SnippetEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutI32(flags);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::SnippetDelete(int32_t projectId, const std::string& snippetIds, uint8_t flags) {
  if (TraceOn) DEA("TBrowserClient.SnippetDelete(projectId=%d,snippetIds=%s,flags=%d)", projectId, snippetIds, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetDelete);
  p->PutI32(projectId);
  p->PutString(snippetIds);
  p->PutU8(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.SnippetDelete");
}

void TBrowserClient::SnippetAddBlock(int32_t projectId, const std::string& blob, const std::string& category) {
  if (TraceOn) DEA("TBrowserClient.SnippetAddBlock(projectId=%d,blob=%s,category=%s)", projectId, SizeText(blob), category);
  std::unique_ptr<TRPCData> p = NewRequest(opSnippetAddBlock);
  p->PutI32(projectId);
  p->PutString(blob);
  p->PutString(category);
  Send(p);
  if (TraceOn) DL("TBrowserClient.SnippetAddBlock");
}

void TBrowserClient::UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) {
  std::unique_ptr<TRPCData> p = NewRequest(opUrlDeletePend);
  p->PutI32(projectId);
  p->PutString(ids);
  p->PutU8(permanent);
  Send(p);
}

void TBrowserClient::ChatEnum(uint32_t requestId, int32_t projectId, double highestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opChatEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(highestId);
  Send(p);
}

void TBrowserClient::ChatClear(int32_t projectId, const std::string& ids, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opChatClear);
  p->PutI32(projectId);
  p->PutString(ids);
  p->PutI32(flags);
  Send(p);
}

void TBrowserClient::ProjectRecalcStats(int32_t projectId) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectRecalcStats);
  p->PutI32(projectId);
  Send(p);
}

void TBrowserClient::ProjectStatsGet(uint32_t requestId, const std::string& projectIds) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectStatsGet);
  p->PutU32(requestId);
  p->PutString(projectIds);
  Send(p);
}

void TBrowserClient::UserStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) {
  std::unique_ptr<TRPCData> p = NewRequest(opUserStatsGet);
  p->PutU32(requestId);
  p->PutString(userIds);
  p->PutF64(start);
  p->PutF64(end);
  p->PutF64(localOffset);
  Send(p);
}

void TBrowserClient::ProjectUserStatsGet(uint32_t requestId, const std::string& userIds, const std::string& projectIds) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectUserStatsGet);
  p->PutU32(requestId);
  p->PutString(userIds);
  p->PutString(projectIds);
  Send(p);
}

void TBrowserClient::SessionStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) {
  std::unique_ptr<TRPCData> p = NewRequest(opSessionStatsGet);
  p->PutU32(requestId);
  p->PutString(userIds);
  p->PutF64(start);
  p->PutF64(end);
  p->PutF64(localOffset);
  Send(p);
}

void TBrowserClient::ConnectionEnum(uint32_t requestId, int32_t flag) {
  std::unique_ptr<TRPCData> p = NewRequest(opConnectionEnum);
  p->PutU32(requestId);
  p->PutI32(flag);
  Send(p);
}

void TBrowserClient::ConnectionSetFlags(uint32_t session, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opConnectionSetFlags);
  p->PutU32(session);
  p->PutI32(flags);
  Send(p);
}

void TBrowserClient::FolderEnum(uint32_t requestId, double lastModified, int32_t firstId, int32_t lastId) {
  std::unique_ptr<TRPCData> p = NewRequest(opFolderEnum);
  p->PutU32(requestId);
  p->PutF64(lastModified);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
}

void TBrowserClient::CategoryEnum(uint32_t requestId, int32_t projectId) {
  std::unique_ptr<TRPCData> p = NewRequest(opCategoryEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  Send(p);
}

void TBrowserClient::CategoryUpdate(int32_t projectId, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.CategoryUpdate(projectId=%d,blob=%s)", projectId, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opCategoryUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.CategoryUpdate");
}

void TBrowserClient::ProjectGetTemplate(uint32_t requestId, int32_t projectId) {
  std::unique_ptr<TRPCData> p = NewRequest(opProjectGetTemplate);
  p->PutU32(requestId);
  p->PutI32(projectId);
  Send(p);
}

void TBrowserClient::TodoEnum(uint32_t requestId, int32_t userId) {
  std::unique_ptr<TRPCData> p = NewRequest(opTodoEnum);
  p->PutU32(requestId);
  p->PutI32(userId);
  Send(p);
}

void TBrowserClient::TodoUpdate(int32_t projectId, const std::string& blob) {
  if (TraceOn) DEA("TBrowserClient.TodoUpdate(projectId=%d,blob=%s)", projectId, SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opTodoUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.TodoUpdate");
}

void TBrowserClient::TodoDelete(const std::string& ids, uint8_t flags) {
  if (TraceOn) DEA("TBrowserClient.TodoDelete(ids=%s,flags=%d)", ids, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opTodoDelete);
  p->PutString(ids);
  p->PutU8(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.TodoDelete");
}

void TBrowserClient::TodoLastView(double dt) {
  if (TraceOn) DEA("TBrowserClient.TodoLastView(dt=%s)", TraceTime(dt));
  std::unique_ptr<TRPCData> p = NewRequest(opTodoLastView);
  p->PutF64(dt);
  Send(p);
  if (TraceOn) DL("TBrowserClient.TodoLastView");
}

void TBrowserClient::ToursEnum(uint32_t requestId, int32_t projectId, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opToursEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutI32(flags);
  Send(p);
}

void TBrowserClient::ToursUpdate(int32_t projectId, const std::string& blob, const std::string& newsites) {
  if (TraceOn) DEA("TBrowserClient.ToursUpdate(projectId=%d,blob=%s,newsites=%s)", projectId, SizeText(blob), SizeText(newsites));
  std::unique_ptr<TRPCData> p = NewRequest(opToursUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  p->PutString(newsites);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ToursUpdate");
}

void TBrowserClient::ToursDelete(int32_t projectId, const std::string& ids, uint8_t flags) {
  if (TraceOn) DEA("TBrowserClient.ToursDelete(projectId=%d,ids=%s,flags=%d)", projectId, ids, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opToursDelete);
  p->PutI32(projectId);
  p->PutString(ids);
  p->PutU8(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ToursDelete");
}

void TBrowserClient::ToursUpdateSite(int32_t projectId, int32_t tourId, const std::string& sites, const std::string& indexes) {
  if (TraceOn) DEA("TBrowserClient.ToursUpdateSite(projectId=%d,tourId=%d,sites=%s,indexes=%s)", projectId, tourId, SizeText(sites), indexes);
  std::unique_ptr<TRPCData> p = NewRequest(opToursUpdateSite);
  p->PutI32(projectId);
  p->PutI32(tourId);
  p->PutString(sites);
  p->PutString(indexes);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ToursUpdateSite");
}

void TBrowserClient::ToursDeleteSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes) {
  if (TraceOn) DEA("TBrowserClient.ToursDeleteSite(projectId=%d,tourId=%d,ids=%s,indexes=%s)", projectId, tourId, ids, indexes);
  std::unique_ptr<TRPCData> p = NewRequest(opToursDeleteSite);
  p->PutI32(projectId);
  p->PutI32(tourId);
  p->PutString(ids);
  p->PutString(indexes);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ToursDeleteSite");
}

void TBrowserClient::ToursMoveSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes, int32_t pos) {
  if (TraceOn) DEA("TBrowserClient.ToursMoveSite(projectId=%d,tourId=%d,ids=%s,indexes=%s,pos=%d)", projectId, tourId, ids, indexes, pos);
  std::unique_ptr<TRPCData> p = NewRequest(opToursMoveSite);
  p->PutI32(projectId);
  p->PutI32(tourId);
  p->PutString(ids);
  p->PutString(indexes);
  p->PutI32(pos);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ToursMoveSite");
}

void TBrowserClient::ServerStatusEnum(uint32_t requestId, double since) {
  std::unique_ptr<TRPCData> p = NewRequest(opServerStatusEnum);
  p->PutU32(requestId);
  p->PutF64(since);
  Send(p);
}

void TBrowserClient::BriefcaseEnum(uint32_t requestId, double since) {
  std::unique_ptr<TRPCData> p = NewRequest(opBriefcaseEnum);
  p->PutU32(requestId);
  p->PutF64(since);
  Send(p);
}

void TBrowserClient::BriefcaseDelete(int32_t id) {
  if (TraceOn) DEA("TBrowserClient.BriefcaseDelete(id=%d)", id);
  std::unique_ptr<TRPCData> p = NewRequest(opBriefcaseDelete);
  p->PutI32(id);
  Send(p);
  if (TraceOn) DL("TBrowserClient.BriefcaseDelete");
}

void TBrowserClient::BackupConfigUpdate(const std::string& config) {
  std::unique_ptr<TRPCData> p = NewRequest(opBackupConfigUpdate);
  p->PutString(config);
  Send(p);
}

void TBrowserClient::ForumPostEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) {
  if (TraceOn) DEA("TBrowserClient.ForumPostEnum(projectId=%d,lastModified=%.3f,flags=%d,firstId=%d,lastId=%d)", projectId, lastModified, flags, firstId, lastId);
  std::unique_ptr<TRPCData> p = NewRequest(opForumPostEnum);
  p->PutU32(requestId);
  p->PutI32(projectId);
  p->PutF64(lastModified);
  p->PutI32(flags);
  p->PutI32(firstId);
  p->PutI32(lastId);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ForumPostEnum");
}

void TBrowserClient::ForumPostUpdate(int32_t projectId, const std::string& blob, const std::string& mesgtext) {
  if (TraceOn) DEA("TBrowserClient.ForumPostUpdate(projectId=%d,blob=%s,mesgtext=%s)", projectId, SizeText(blob), mesgtext);
  std::unique_ptr<TRPCData> p = NewRequest(opForumPostUpdate);
  p->PutI32(projectId);
  p->PutString(blob);
  p->PutString(mesgtext);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ForumPostUpdate");
}

void TBrowserClient::ForumPostDelete(int32_t projectId, const std::string& ids, int32_t flags) {
  if (TraceOn) DEA("TBrowserClient.ForumPostDelete(projectId=%d,ids=%s,flags=%d)", projectId, ids, flags);
  std::unique_ptr<TRPCData> p = NewRequest(opForumPostDelete);
  p->PutI32(projectId);
  p->PutString(ids);
  p->PutI32(flags);
  Send(p);
  if (TraceOn) DL("TBrowserClient.ForumPostDelete");
}

void TBrowserClient::BackupRestore(int32_t backupId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBackupRestore);
  p->PutI32(backupId);
  Send(p);
}

void TBrowserClient::BackupEnum(uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBackupEnum);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::BackupDelete(int32_t backupId) {
  std::unique_ptr<TRPCData> p = NewRequest(opBackupDelete);
  p->PutI32(backupId);
  Send(p);
}

void TBrowserClient::Echo(int32_t code, int32_t value, const std::string& text) {
  std::unique_ptr<TRPCData> p = NewRequest(opEcho);
  p->PutI32(code);
  p->PutI32(value);
  p->PutString(text);
  Send(p);
}

void TBrowserClient::TimeSync() {
  std::unique_ptr<TRPCData> p = NewRequest(opTimeSync);
  Send(p);
}

void TBrowserClient::NoticeBoardUpdate(const std::string& board) {
  std::unique_ptr<TRPCData> p = NewRequest(opNoticeBoardUpdate);
  p->PutString(board);
  Send(p);
}

void TBrowserClient::DefCategoriesLoad(int32_t unused) {
  std::unique_ptr<TRPCData> p = NewRequest(opDefCategoriesLoad);
  p->PutI32(unused);
  Send(p);
}

void TBrowserClient::DefCategoriesSave(const std::string& text) {
  std::unique_ptr<TRPCData> p = NewRequest(opDefCategoriesSave);
  p->PutString(text);
  Send(p);
}

void TBrowserClient::ServerClose() {
  std::unique_ptr<TRPCData> p = NewRequest(opServerClose);
  Send(p);
}

void TBrowserClient::BookmarkDeleteDateRange(int32_t projectId, double from, double to) {
  std::unique_ptr<TRPCData> p = NewRequest(opBookmarkDeleteDateRange);
  p->PutI32(projectId);
  p->PutF64(from);
  p->PutF64(to);
  Send(p);
}

void TBrowserClient::TimeZoneEnum(uint32_t requestId) {
  std::unique_ptr<TRPCData> p = NewRequest(opTimeZoneEnum);
  p->PutU32(requestId);
  Send(p);
}

void TBrowserClient::UserTextPadSave(const std::string& blob) {
  if (ServerInfo.Build <= 18) return;  // older servers do not know it
  if (TraceOn) DEA("TBrowserClient.UserTextPadSave(blob=%s)", SizeText(blob));
  std::unique_ptr<TRPCData> p = NewRequest(opUserTextPadSave);
  p->PutString(blob);
  Send(p);
  if (TraceOn) DL("TBrowserClient.UserTextPadSave");
}

void TBrowserClient::SharedFileRequest(uint32_t requestId, const std::string& path, int32_t flags) {
  std::unique_ptr<TRPCData> p = NewRequest(opSharedFileRequest);
  p->PutU32(requestId);
  p->PutString(path);
  p->PutI32(flags);
  Send(p);
}

