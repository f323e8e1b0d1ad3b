// Generated from the operation list once; edit by hand since.
#include "rpc/ServerStubs.h"

#include <memory>
#include <vector>

#include "core/debug.h"
#include "rpc/BrowserClientIntf.h"

namespace {

// A request shorter than its fields is refused whole, never performed with
// zeros for what is missing.
bool Refused(const TRPCData& p) {
  if (!p.Short()) return false;
  DSA("Request %d refused: shorter than its fields", static_cast<int>(p.Function()));
  return true;
}

// The packed records of BookmarkVerify and BookmarkSetFlags: the count must
// fit the bytes received before anything is allocated for it.
bool ReadPackedRecords(TRPCData& p, int32_t count, int32_t size, std::vector<uint8_t>& out) {
  if (count < 0 || static_cast<int64_t>(count) * size > p.Remaining()) {
    DSA("Request %d refused: %d records do not fit", static_cast<int>(p.Function()), count);
    return false;
  }
  out.resize(static_cast<size_t>(count) * size);
  return out.empty() || p.GetData(out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

std::vector<TRPCHandler> MakeServerStubs(const TStubServices& svc) {
  std::vector<TRPCHandler> table(kServerStubCount);
  table[opConnect] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const std::string hello = p.GetStr();
    if (Refused(p) || !svc.Connect) return;
    svc.Connect(c, hello);
  };
  table[opCloseSession] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    if (svc.CloseSession) svc.CloseSession(c, p.GetContext());
  };
  table[opLogon] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string username = p.GetStr();
    const std::string password = p.GetStr();
    const std::string newpassword = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Logon(username, password, newpassword);
  };
  table[opLogoff] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Logoff();
  };
  table[opOpenProject] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const uint16_t flags = p.GetU16();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->OpenProject(projectid, flags);
  };
  table[opPointerMove] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t x = p.GetI32();
    const int32_t y = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->PointerMove(x, y);
  };
  table[opSearch] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t data = p.GetU32();
    const int32_t destProjectId = p.GetI32();
    const std::string searchBlob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Search(data, destProjectId, searchBlob);
  };
  table[opAsyncStep] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const uint8_t aContinue = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AsyncStep(requestId, aContinue);
  };
  table[opUrlEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const uint8_t flags = p.GetU8();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UrlEnum(requestId, projectId, lastModified, flags, firstId, lastId);
  };
  table[opAddUrls] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string urls = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AddUrls(projectId, urls);
  };
  table[opAddFolio] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string s = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AddFolio(s);
  };
  table[opAddBilling] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string s = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AddBilling(s);
  };
  table[opServerConfigUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string config = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ServerConfigUpdate(config);
  };
  table[opAsyncCancel] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AsyncCancel(requestId);
  };
  table[opAsyncData] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string data = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->AsyncData(requestId, data);
  };
  table[opBookmarkUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t bookmarkId = p.GetI32();
    const std::string description = p.GetStr();
    const std::string comments = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkUpdate(projectId, bookmarkId, description, comments, flags);
  };
  table[opBookmarkProps] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const std::string blob = p.GetStr();
    const std::string category = p.GetStr();
    const std::string addkeywords = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkProps(projectid, blob, category, addkeywords);
  };
  table[opBookmarkAdd] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkAdd(projectid, blob);
  };
  table[opBookmarkEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const uint8_t deleted = p.GetU8();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkEnum(requestId, projectId, lastModified, deleted, firstId, lastId);
  };
  table[opBookmarkDeletePend] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const std::string bookmarkIds = p.GetStr();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkDeletePend(projectid, bookmarkIds, flags);
  };
  table[opBookmarkAddBlock] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string bookmarks = p.GetStr();
    const std::string category = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkAddBlock(projectId, bookmarks, category, flags);
  };
  table[opBookmarkChangeCategory] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const int32_t catId = p.GetI32();
    const std::string bookmarkIds = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkChangeCategory(projectid, catId, bookmarkIds, category);
  };
  table[opProjectCategoriesUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string categories = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectCategoriesUpdate(projectId, categories);
  };
  table[opProjectUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string project = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectUpdate(projectId, project);
  };
  table[opProjectEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectEnum(requestId, projectId, lastModified);
  };
  table[opProjectCreate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string projectBlob = p.GetStr();
    const std::string bookmarksBlob = p.GetStr();
    const std::string snippetsBlob = p.GetStr();
    const std::string resourcesBlob = p.GetStr();
    const std::string groupIds = p.GetStr();
    const int32_t templateProjectId = p.GetI32();
    const int32_t flags = p.GetI32();
    const std::string categoriesblob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectCreate(projectBlob, bookmarksBlob, snippetsBlob, resourcesBlob, groupIds, templateProjectId, flags, categoriesblob);
  };
  table[opBanUrlUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BanUrlUpdate(projectId, blob);
  };
  table[opBanUrlEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const uint8_t deleted = p.GetU8();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BanUrlEnum(requestId, projectId, lastModified, deleted, firstId, lastId);
  };
  table[opResourceEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const uint8_t deleted = p.GetU8();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceEnum(requestId, projectId, lastModified, deleted, firstId, lastId);
  };
  table[opReserved35] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t value = p.GetI32();
    const std::string text = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Reserved35(value, text);
  };
  table[opResourceGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const int32_t resourceId = p.GetI32();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceGet(requestId, projectId, resourceId, flags);
  };
  table[opResourcePut] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t data = p.GetU32();
    const int32_t projectid = p.GetI32();
    const std::string resource = p.GetStr();
    const std::string category = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourcePut(data, projectid, resource, category, flags);
  };
  table[opResourceLock] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t resourceId = p.GetI32();
    const uint8_t lock = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceLock(projectId, resourceId, lock);
  };
  table[opResourceAddBlock] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string resources = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceAddBlock(projectId, resources, category);
  };
  table[opResourceChangeCategory] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const int32_t catId = p.GetI32();
    const std::string resourceIds = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceChangeCategory(projectid, catId, resourceIds, category);
  };
  table[opResourceDeletePend] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const std::string ids = p.GetStr();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceDeletePend(projectid, ids, flags);
  };
  table[opUserGUI] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string config = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserGUI(projectId, config);
  };
  table[opUserAlarmSettings] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserAlarmSettings(blob);
  };
  table[opExportProject] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t data = p.GetU32();
    const int32_t projectid = p.GetI32();
    const double lastModified = p.GetF64();
    const uint16_t flags = p.GetU16();
    const std::string authblob = p.GetStr();
    const std::string encryptpassword = p.GetStr();
    const std::string importusername = p.GetStr();
    const std::string importpassword = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ExportProject(data, projectid, lastModified, flags, authblob, encryptpassword, importusername, importpassword);
  };
  table[opImportProject] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t data = p.GetU32();
    const int32_t parentProjectid = p.GetI32();
    const std::string groups = p.GetStr();
    const std::string password = p.GetStr();
    const std::string title = p.GetStr();
    const std::string desc = p.GetStr();
    const uint16_t flags = p.GetU16();
    const std::string importusername = p.GetStr();
    const std::string importpassword = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ImportProject(data, parentProjectid, groups, password, title, desc, flags, importusername, importpassword);
  };
  table[opFolderDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t folderId = p.GetI32();
    const uint8_t flag = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->FolderDelete(folderId, flag);
  };
  table[opChatSend] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t destUserId = p.GetI32();
    const std::string s = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ChatSend(destUserId, s);
  };
  table[opReserved48] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t value = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Reserved48(value);
  };
  table[opPermissionsEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->PermissionsEnum(requestId);
  };
  table[opGroupsEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->GroupsEnum(requestId);
  };
  table[opGroupsUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t count = p.GetI32();
    const std::string recs = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->GroupsUpdate(count, recs);
  };
  table[opUserUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string userBlob = p.GetStr();
    const std::string password = p.GetStr();
    const std::string groups = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserUpdate(userBlob, password, groups);
  };
  table[opUserDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t id = p.GetI32();
    const uint8_t aDelete = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserDelete(id, aDelete);
  };
  table[opPermissionsUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t count = p.GetI32();
    const std::string recs = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->PermissionsUpdate(count, recs);
  };
  table[opUserEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const double lastModified = p.GetF64();
    const uint8_t flags = p.GetU8();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserEnum(requestId, lastModified, flags, firstId, lastId);
  };
  table[opBookmarkGetByUrl] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const std::string url = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkGetByUrl(requestId, projectId, url);
  };
  table[opUserChangePassword] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t userId = p.GetI32();
    const std::string password = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserChangePassword(userId, password);
  };
  table[opBookmarkVerify] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t count = p.GetI32();
    std::vector<uint8_t> records;
    if (Refused(p) || !ReadPackedRecords(p, count, kLinkCheckRecordSize, records)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkVerify(projectId, count, records.data());
  };
  table[opUserGroupsEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserGroupsEnum(requestId);
  };
  table[opUserGroupsUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t count = p.GetI32();
    const std::string recs = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserGroupsUpdate(count, recs);
  };
  table[opBookmarkSetFlags] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t count = p.GetI32();
    std::vector<uint8_t> records;
    if (Refused(p) || !ReadPackedRecords(p, count, kBookmarkFlagsRecordSize, records)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkSetFlags(projectId, count, records.data());
  };
  table[opLogonNewUser] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string userBlob = p.GetStr();
    const std::string password = p.GetStr();
    const uint16_t aFlags = p.GetU16();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->LogonNewUser(userBlob, password, aFlags);
  };
  table[opSnippetUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetUpdate(projectId, blob, category);
  };
  table[opSnippetChangeCategory] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t catId = p.GetI32();
    const std::string snippetIds = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetChangeCategory(projectId, catId, snippetIds, category);
  };
  table[opSnippetEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const int32_t flags = p.GetI32();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetEnum(requestId, projectId, lastModified, flags, firstId, lastId);
  };
  table[opSnippetDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string snippetIds = p.GetStr();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetDelete(projectId, snippetIds, flags);
  };
  table[opUserEnable] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t id = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserEnable(id);
  };
  table[opBanUrlDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t banURLId = p.GetI32();
    const uint8_t flags = p.GetU8();
    const std::string ids = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BanUrlDelete(projectId, banURLId, flags, ids);
  };
  table[opUserProjectSave] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserProjectSave(projectId, blob);
  };
  table[opUrlDeletePend] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string ids = p.GetStr();
    const uint8_t permanent = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UrlDeletePend(projectId, ids, permanent);
  };
  table[opResourceUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string resource = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceUpdate(projectId, resource, category);
  };
  table[opUserSnippetSettings] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserSnippetSettings(blob);
  };
  table[opUserCommandSend] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string command = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserCommandSend(command);
  };
  table[opProjectPageCreate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const uint32_t caller = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectPageCreate(projectId, caller);
  };
  table[opProjectStatsGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string projectIds = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectStatsGet(requestId, projectIds);
  };
  table[opProjectUserStatsGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string userIds = p.GetStr();
    const std::string projectIds = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectUserStatsGet(requestId, userIds, projectIds);
  };
  table[opUserStatsGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string userIds = p.GetStr();
    const double start = p.GetF64();
    const double end = p.GetF64();
    const double localOffset = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserStatsGet(requestId, userIds, start, end, localOffset);
  };
  table[opSessionStatsGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string userIds = p.GetStr();
    const double start = p.GetF64();
    const double end = p.GetF64();
    const double localOffset = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SessionStatsGet(requestId, userIds, start, end, localOffset);
  };
  table[opUserProjectStatsGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string userIds = p.GetStr();
    const int32_t projectId = p.GetI32();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserProjectStatsGet(userIds, projectId, requestId);
  };
  table[opUserPersonalTimeGet] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string userIds = p.GetStr();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserPersonalTimeGet(userIds, requestId);
  };
  table[opUserActiveTimeUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t userId = p.GetI32();
    const int32_t projectId = p.GetI32();
    const double activeTime = p.GetF64();
    const double pauseTime = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserActiveTimeUpdate(userId, projectId, activeTime, pauseTime);
  };
  table[opConnectionEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t flag = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ConnectionEnum(requestId, flag);
  };
  table[opFolderUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string folder = p.GetStr();
    const int32_t reserved = p.GetI32();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->FolderUpdate(folder, reserved, requestId);
  };
  table[opResourceClone] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string sourceProjectIds = p.GetStr();
    const std::string destProjectIds = p.GetStr();
    const std::string sourceResourceIds = p.GetStr();
    const std::string resources = p.GetStr();
    const std::string category = p.GetStr();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceClone(sourceProjectIds, destProjectIds, sourceResourceIds, resources, category, requestId);
  };
  table[opProjectLogBook] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectid = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectLogBook(projectid, blob);
  };
  table[opUserSearchSettings] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserSearchSettings(blob);
  };
  table[opFolderEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const double lastModified = p.GetF64();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->FolderEnum(requestId, lastModified, firstId, lastId);
  };
  table[opProjectGetStatus] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t data = p.GetU32();
    const int32_t projectid = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectGetStatus(data, projectid);
  };
  table[opCategoryEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->CategoryEnum(requestId, projectId);
  };
  table[opProjectGetTemplate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectGetTemplate(requestId, projectId);
  };
  table[opProjectGetLimits] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectGetLimits(projectId, requestId);
  };
  table[opTodoEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t userId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TodoEnum(requestId, userId);
  };
  table[opTodoUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TodoUpdate(projectId, blob);
  };
  table[opTodoDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string ids = p.GetStr();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TodoDelete(ids, flags);
  };
  table[opCategoryUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->CategoryUpdate(projectId, blob);
  };
  table[opToursEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursEnum(requestId, projectId, flags);
  };
  table[opToursUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    const std::string newsites = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursUpdate(projectId, blob, newsites);
  };
  table[opToursDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string ids = p.GetStr();
    const uint8_t flags = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursDelete(projectId, ids, flags);
  };
  table[opToursUpdateSite] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t tourId = p.GetI32();
    const std::string sites = p.GetStr();
    const std::string indexes = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursUpdateSite(projectId, tourId, sites, indexes);
  };
  table[opToursDeleteSite] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t tourId = p.GetI32();
    const std::string ids = p.GetStr();
    const std::string indexes = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursDeleteSite(projectId, tourId, ids, indexes);
  };
  table[opToursMoveSite] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t tourId = p.GetI32();
    const std::string ids = p.GetStr();
    const std::string indexes = p.GetStr();
    const int32_t pos = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ToursMoveSite(projectId, tourId, ids, indexes, pos);
  };
  table[opServerStatusEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const double since = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ServerStatusEnum(requestId, since);
  };
  table[opConnectionSetFlags] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t session = p.GetU32();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ConnectionSetFlags(session, flags);
  };
  table[opSnippetAddBlock] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    const std::string category = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetAddBlock(projectId, blob, category);
  };
  table[opUserGetAccessTimes] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t userId = p.GetI32();
    const int32_t projectId = p.GetI32();
    const uint32_t data = p.GetU32();
    const uint8_t async = p.GetU8();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserGetAccessTimes(userId, projectId, data, async);
  };
  table[opUserAccessTimes] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t userId = p.GetI32();
    const int32_t projectId = p.GetI32();
    const std::string s = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserAccessTimes(userId, projectId, s);
  };
  table[opTimeZoneEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TimeZoneEnum(requestId);
  };
  table[opBriefcaseEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const double since = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BriefcaseEnum(requestId, since);
  };
  table[opBriefcaseDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t id = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BriefcaseDelete(id);
  };
  table[opProjectPageDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const int32_t resourceId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectPageDelete(projectId, resourceId);
  };
  table[opResourcePutCommit] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const std::string resource = p.GetStr();
    const std::string category = p.GetStr();
    const int32_t flags = p.GetI32();
    std::unique_ptr<TMemoryStream> file = p.GetStream();
    if (Refused(p)) return;
    // The server builds this request itself when an upload completes; from
    // the network it would store a file without the upload's checks.
    if (c.Listener()) {
      DS("Request 113 refused: not taken from the network");
      return;
    }
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourcePutCommit(requestId, projectId, resource, category, flags, *file);
  };
  table[opTodoLastView] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const double dt = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TodoLastView(dt);
  };
  table[opDeleteUrls] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const double dt = p.GetF64();
    const double uctdiff = p.GetF64();
    const std::string ids = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->DeleteUrls(projectId, dt, uctdiff, ids);
  };
  table[opBackupNow] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BackupNow();
  };
  table[opProjectRecalcStats] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ProjectRecalcStats(projectId);
  };
  table[opChatEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double highestId = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ChatEnum(requestId, projectId, highestId);
  };
  table[opChatClear] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string ids = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ChatClear(projectId, ids, flags);
  };
  table[opEcho] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t code = p.GetI32();
    const int32_t value = p.GetI32();
    const std::string text = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->Echo(code, value, text);
  };
  table[opBackupConfigUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string config = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BackupConfigUpdate(config);
  };
  table[opBackupRestore] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t backupId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BackupRestore(backupId);
  };
  table[opBackupEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BackupEnum(requestId);
  };
  table[opBackupDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t backupId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BackupDelete(backupId);
  };
  table[opResourceTransfer] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t sourceProjectId = p.GetI32();
    const int32_t destProjectId = p.GetI32();
    const int32_t mode = p.GetI32();
    const std::string category = p.GetStr();
    const std::string ids = p.GetStr();
    const int32_t categoryId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ResourceTransfer(sourceProjectId, destProjectId, mode, category, ids, categoryId);
  };
  table[opSnippetTransfer] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t sourceProjectId = p.GetI32();
    const int32_t destProjectId = p.GetI32();
    const int32_t mode = p.GetI32();
    const std::string category = p.GetStr();
    const std::string ids = p.GetStr();
    const int32_t categoryId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SnippetTransfer(sourceProjectId, destProjectId, mode, category, ids, categoryId);
  };
  table[opBookmarkTransfer] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t sourceProjectId = p.GetI32();
    const int32_t destProjectId = p.GetI32();
    const int32_t mode = p.GetI32();
    const std::string category = p.GetStr();
    const std::string ids = p.GetStr();
    const int32_t categoryId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkTransfer(sourceProjectId, destProjectId, mode, category, ids, categoryId);
  };
  table[opBanUrlAddBlock] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BanUrlAddBlock(projectId, blob);
  };
  table[opTimeSync] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->TimeSync();
  };
  table[opNoticeBoardUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string board = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->NoticeBoardUpdate(board);
  };
  table[opDefCategoriesLoad] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t unused = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->DefCategoriesLoad(unused);
  };
  table[opDefCategoriesSave] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string text = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->DefCategoriesSave(text);
  };
  table[opServerClose] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ServerClose();
  };
  table[opUserTextPadSave] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const std::string blob = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->UserTextPadSave(blob);
  };
  table[opBookmarkDeleteDateRange] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const double from = p.GetF64();
    const double to = p.GetF64();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->BookmarkDeleteDateRange(projectId, from, to);
  };
  table[opForumPostEnum] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const int32_t projectId = p.GetI32();
    const double lastModified = p.GetF64();
    const int32_t flags = p.GetI32();
    const int32_t firstId = p.GetI32();
    const int32_t lastId = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ForumPostEnum(requestId, projectId, lastModified, flags, firstId, lastId);
  };
  table[opForumPostUpdate] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string blob = p.GetStr();
    const std::string mesgtext = p.GetStr();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ForumPostUpdate(projectId, blob, mesgtext);
  };
  table[opForumPostDelete] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const int32_t projectId = p.GetI32();
    const std::string ids = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->ForumPostDelete(projectId, ids, flags);
  };
  table[opSharedFileRequest] = [svc](TRPC& c, TRPCData& p, TRPCData*) {
    const uint32_t context = p.GetContext();
    const uint32_t requestId = p.GetU32();
    const std::string path = p.GetStr();
    const int32_t flags = p.GetI32();
    if (Refused(p)) return;
    if (IBrowserClient* target = svc.Session(c, context)) target->SharedFileRequest(requestId, path, flags);
  };
  return table;
}

TRPCHandler MakeServerMessageStub(std::function<void(int32_t, int32_t, const std::string&)> deliver) {
  return [deliver = std::move(deliver)](TRPC&, TRPCData& p, TRPCData*) {
    const int32_t code = p.GetI32();
    const int32_t value = p.GetI32();
    const std::string text = p.GetStr();
    if (Refused(p)) return;
    deliver(code, value, text);
  };
}
