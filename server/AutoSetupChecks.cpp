// TAutoSetup: reading the INI file's entries and validating them. Runs on
// the server thread during a pass; nothing here writes to the database.
//
// Lengths count UTF-8 characters; the limits allow exactly the number the
// "must be less than" texts name (a login name of 10 characters passes).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/printf.h>

#include "core/PortList.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "server/IniFile.h"
#include "server/OAutoSetup.h"
#include "server/OBrowserServer.h"
#include "server/ServerCodes.h"

namespace {

constexpr size_t kMaxUserName = 10, kMaxFullName = 25, kMaxPassword = 25, kMaxEmail = 80;
constexpr size_t kMaxGroupName = 25, kMaxGroupDescription = 64, kMaxFolderName = 25;
constexpr int kMaxBilling = 1000000;

// Counts the bytes that start a character by leaving out continuation bytes (10xxxxxx). "é" is C3
// A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the length is 1.
size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Ignores case, so numbered keys such as "Workgroup12" match the prefix "workgroup" and one
// section can hold several of them.
bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [key](std::string_view n) { return SameText(key, n); });
}

// Section lists hold names trimmed and lower-cased (ASCII letters; the kind
// tests look for ASCII words, and other bytes are kept as written).
std::string SectionKey(std::string_view name) {
  std::string key = Trim(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// A decimal number; 0 when the text is not one (or not finite).
float ParseBilling(const std::string& text) {
  double value = 0;
  // The parse must reach the end of the text: "12.5" gives 12.5, while "12x" and "1,5" stop early
  // and give 0. The isfinite test is needed because from_chars also accepts "inf" and "nan".
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return static_cast<float>(value);
}

}  // namespace

// Checks the admin section against the server's users. fAdmin.Record.Id is filled in only after
// the name, the administrator membership and the password have all matched; on a server without
// administrators it stays 0, which is what makes ProcessUsers create one.
bool TAutoSetup::CheckAdmin() {
  fAdmin = TSetupUser{};
  if (!fIni->SectionExists("admin")) return Fail(160, autosetup::kAdminMissing);
  if (!ReadUser("admin", true, fAdmin) || !ValidateUser(fAdmin, "admin")) return false;
  const std::vector<std::string> admins = fServer->GetAdministrators();
  if (admins.empty()) return true;  // a new database: the real pass makes the administrator

  const std::string& name = fAdmin.Record.UserName;
  TEnumUser* found = nullptr;
  if (!fServer->FindUser(name, fServer->Config->ServerId, found)) return Fail(161, fmt::sprintf(autosetup::kAdminUnknown, name));
  // The id and the stored password are copied out first, because found must not be used after
  // ReleaseUser.
  const int32_t id = found->Id;
  const std::string stored = found->Password;
  fServer->ReleaseUser(found);
  // GetAdministrators lists the ids as text, so the id is converted before the search.
  if (std::find(admins.begin(), admins.end(), std::to_string(id)) == admins.end())
    return Fail(162, fmt::sprintf(autosetup::kAdminNotAdmin, name));
  if (!CheckPassword(fAdmin.Password, stored)) return Fail(163, fmt::sprintf(autosetup::kAdminPassword, name));
  fAdmin.Record.Id = id;
  return true;
}

// The section is optional: without it the result is true, with fConfigPresent false and both
// settings empty. An unknown key fails before anything is read.
bool TAutoSetup::ReadConfig(const std::string& section) {
  fConfig = TConfigInfo{};
  fConfigPresent = false;
  if (!fIni->SectionExists(section)) return true;
  for (const std::string& key : fIni->KeyNames(section))
    if (!IsOneOf(key, {"serverports", "smtpmailserver"}))
      return Fail(172, fmt::sprintf(autosetup::kConfigUnknownField, key, section));
  fConfig.ServerPorts = Trim(fIni->ReadString(section, "serverports"));
  fConfig.SmtpServer = Trim(fIni->ReadString(section, "smtpmailserver"));
  // Set before the ports are checked, so it tells that the section was read, not that it is valid.
  fConfigPresent = true;
  return ValidatePorts(section);
}

// Only tests that the port list parses; the packed result is dropped, and ApplyConfig parses the
// text again. An empty list passes and means no change.
bool TAutoSetup::ValidatePorts(const std::string& section) {
  std::string packed;
  if (!fConfig.ServerPorts.empty() && !ParsePortNumbers(fConfig.ServerPorts, packed))
    return Fail(173, fmt::sprintf(autosetup::kConfigPorts, section));
  return true;
}

// Sorts sections into kinds by a word anywhere in the name: "newuser1" is a user entry. The three
// tests are independent, so a section whose name holds two of the words lands in both lists and is
// processed as both kinds.
void TAutoSetup::CollectSections() {
  fUserSections.clear();
  fWorkgroupSections.clear();
  fFolderSections.clear();
  for (const std::string& name : fIni->SectionNames()) {
    std::string key = SectionKey(name);
    if (key.find("user") != std::string::npos) fUserSections.push_back(key);
    if (key.find("workgroup") != std::string::npos) fWorkgroupSections.push_back(key);
    if (key.find("workfolder") != std::string::npos) fFolderSections.push_back(key);
  }
}

// Keys are checked before any value is read, so a misspelled field fails the entry instead of
// being ignored. DeleteINI is accepted only in admin mode, and only then is fDeleteIni set.
bool TAutoSetup::ReadUser(const std::string& section, bool adminMode, TSetupUser& user) {
  for (const std::string& key : fIni->KeyNames(section)) {
    bool known = IsOneOf(key, {"username", "fullname", "description", "email", "password", "billing"}) ||
                 StartsWithText(key, "workgroup") || (adminMode && SameText(key, "DeleteINI"));
    if (!known) return Fail(171, fmt::sprintf(autosetup::kUserUnknownField, key, section));
  }
  user = TSetupUser{};
  user.Record.UserName = Trim(fIni->ReadString(section, "username"));
  user.Record.FullName = Trim(fIni->ReadString(section, "fullname"));
  user.Record.Description = Trim(fIni->ReadString(section, "description"));
  user.Record.Email = Trim(fIni->ReadString(section, "email"));
  user.Record.BillingUnitCost = ParseBilling(Trim(fIni->ReadString(section, "billing")));
  user.Password = Trim(fIni->ReadString(section, "password"));
  if (user.Password.empty()) user.Password = user.Record.UserName;
  for (const std::string& key : fIni->KeyNames(section)) {
    if (!StartsWithText(key, "workgroup")) continue;
    std::string name = Trim(fIni->ReadString(section, key));
    // A workgroup key with no value is dropped, not reported; duplicates are kept here and merged
    // by AddUser.
    if (!name.empty()) user.Workgroups.push_back(name);
  }
  // Only "true", in any case, turns the flag on; a missing key or any other text turns it off.
  if (adminMode) fDeleteIni = SameText(Trim(fIni->ReadString(section, "deleteINI", "FALSE")), "true");
  return true;
}

// Stops at the first broken rule, so an entry yields one error at a time. The label goes into the
// message to show which section is meant.
bool TAutoSetup::ValidateUser(const TSetupUser& user, const std::string& label) {
  using namespace autosetup;
  const TEnumUser& r = user.Record;
  if (r.UserName.empty()) return Fail(0, fmt::sprintf(kUserNameEmpty, label));
  if (Utf8Length(r.UserName) > kMaxUserName) return Fail(1, fmt::sprintf(kUserNameLong, label, kMaxUserName));
  if (r.FullName.empty()) return Fail(2, fmt::sprintf(kFullNameEmpty, label));
  if (Utf8Length(r.FullName) > kMaxFullName) return Fail(3, fmt::sprintf(kFullNameLong, label, kMaxFullName));
  if (user.Password.empty()) return Fail(4, fmt::sprintf(kPasswordEmpty, label));
  if (Utf8Length(user.Password) > kMaxPassword) return Fail(5, fmt::sprintf(kPasswordLong, label, kMaxPassword));
  if (r.Email.empty()) return Fail(6, fmt::sprintf(kEmailEmpty, label));
  if (Utf8Length(r.Email) > kMaxEmail) return Fail(7, fmt::sprintf(kEmailLong, label, kMaxEmail));
  size_t at = r.Email.find('@');
  // Looks at the first '@' only and wants text on both sides: in "a@b" it is at 1 and the last
  // index is 2, which passes; in "a@" both are 1, which fails.
  if (at == std::string::npos || at == 0 || at == r.Email.size() - 1) return Fail(8, fmt::sprintf(kEmailInvalid, label));
  // Both ends of the range are allowed. Text that ParseBilling could not read arrives here as 0
  // and so passes as no cost.
  if (r.BillingUnitCost < 0 || r.BillingUnitCost > kMaxBilling) return Fail(8, fmt::sprintf(kBillingRange, label, kMaxBilling));
  return true;
}

// Refuses unknown keys but not empty values; those are left to ValidateWorkgroup.
bool TAutoSetup::ReadWorkgroup(const std::string& section, std::string& name, std::string& description) {
  for (const std::string& key : fIni->KeyNames(section))
    if (!IsOneOf(key, {"name", "description"})) return Fail(90, fmt::sprintf(autosetup::kGroupUnknownField, key, section));
  name = Trim(fIni->ReadString(section, "name"));
  description = Trim(fIni->ReadString(section, "description"));
  return true;
}

// Serves both the workgroups to be created and the names that users and folders refer to. The
// reserved names are therefore refused as memberships too; CreateAdministrator gets round this by
// using the group's id, not its name.
bool TAutoSetup::ValidateWorkgroupName(const std::string& name, const std::string& label) {
  using namespace autosetup;
  if (name.empty()) return Fail(30, fmt::sprintf(kGroupNameEmpty, label));
  if (Utf8Length(name) > kMaxGroupName) return Fail(31, fmt::sprintf(kGroupNameLong, label, kMaxGroupName));
  if (SameText(name, "My Workgroup") || SameText(name, "Administration"))
    return Fail(32, fmt::sprintf(kGroupNameReserved, label));
  return true;
}

bool TAutoSetup::ValidateWorkgroup(const std::string& name, const std::string& description, const std::string& label) {
  using namespace autosetup;
  if (!ValidateWorkgroupName(name, label)) return false;
  if (description.empty()) return Fail(33, fmt::sprintf(kGroupDescEmpty, label));
  if (Utf8Length(description) > kMaxGroupDescription)
    return Fail(34, fmt::sprintf(kGroupDescLong, label, kMaxGroupDescription));
  return true;
}

// The form of each name is checked before the lookup, so an overlong or reserved name gets its own
// error rather than "unknown".
bool TAutoSetup::ValidateWorkgroupNames(const std::vector<std::string>& names, const std::string& section) {
  for (const std::string& name : names) {
    if (!ValidateWorkgroupName(name, section)) return false;
    if (!WorkgroupKnown(name)) return Fail(111, fmt::sprintf(autosetup::kGroupUnknown, name, section));
  }
  return true;
}

bool TAutoSetup::WorkgroupKnown(const std::string& name) {
  {
    std::lock_guard<std::recursive_mutex> guard(fServer->ServerLock());
    if (fServer->Workgroups && fServer->Workgroups->IndexOfName(name) >= 0) return true;
  }
  // The check pass creates nothing, so a workgroup of this file counts as
  // known; the real pass has created it before the users and folders.
  if (!fCheckOnly) return false;
  // Compares names only and does not validate the section found; a faulty workgroup entry gets its
  // own error line from ProcessWorkgroups.
  return std::any_of(fWorkgroupSections.begin(), fWorkgroupSections.end(), [&](const std::string& section) {
    return SameText(Trim(fIni->ReadString(section, "name")), name);
  });
}

// Collects numbered keys such as "user1" and "user2" by prefix, sorting them into workgroups and
// users. Empty values are dropped, so a folder may end up with neither list filled.
bool TAutoSetup::ReadFolder(const std::string& section, TFolderConfig& folder) {
  for (const std::string& key : fIni->KeyNames(section))
    if (!SameText(key, "path") && !StartsWithText(key, "workgroup") && !StartsWithText(key, "user"))
      return Fail(132, fmt::sprintf(autosetup::kFolderUnknownField, key, section));
  folder = TFolderConfig{};
  folder.Path = Trim(fIni->ReadString(section, "path"));
  for (const std::string& key : fIni->KeyNames(section)) {
    bool group = StartsWithText(key, "workgroup"), user = StartsWithText(key, "user");
    if (!group && !user) continue;
    std::string value = Trim(fIni->ReadString(section, key));
    if (!value.empty()) (group ? folder.Workgroups : folder.Users).push_back(value);
  }
  return true;
}

// The path comes first, and the first failing check sets the entry's error; the later ones are
// then not run.
bool TAutoSetup::ValidateFolder(const TFolderConfig& folder, const std::string& section) {
  return ValidatePath(folder.Path, section) && ValidateWorkgroupNames(folder.Workgroups, section) &&
         ValidateUserNames(folder.Users, section);
}

bool TAutoSetup::ValidateUserNames(const std::vector<std::string>& names, const std::string& section) {
  using namespace autosetup;
  for (const std::string& raw : names) {
    std::string name = Trim(raw);
    if (name.empty()) return Fail(141, kFolderUserEmpty);
    if (Utf8Length(name) > kMaxUserName) return Fail(140, fmt::sprintf(kFolderUserLong, kMaxUserName));
    if (!UserKnown(name)) return Fail(142, fmt::sprintf(kFolderUserUnknown, name, section));
  }
  return true;
}

// Known means stored on the server or, in the check pass, also named by a user section of this
// file.
bool TAutoSetup::UserKnown(const std::string& name) {
  if (FindUserId(name) >= 0) return true;
  if (!fCheckOnly) return false;  // the real pass has made the file's users by now
  return std::any_of(fUserSections.begin(), fUserSections.end(), [&](const std::string& section) {
    return SameText(Trim(fIni->ReadString(section, "username")), name);
  });
}

bool TAutoSetup::SplitPath(const std::string& path, const std::string& section, std::vector<std::string>& elements) {
  elements.clear();
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('\\', start);
    elements.push_back(Trim(std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
    if (!ValidateFolderName(elements.back(), section)) return false;
    // The last part has no backslash after it; it has to be stored and validated before the loop
    // may end here.
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool TAutoSetup::ValidateFolderName(const std::string& name, const std::string& section) {
  using namespace autosetup;
  if (name.empty()) return Fail(71, fmt::sprintf(kFolderNameEmpty, section));
  if (Utf8Length(name) > kMaxFolderName) return Fail(70, fmt::sprintf(kFolderNameLong, section, kMaxFolderName));
  if (name.find('\\') != std::string::npos) return Fail(72, fmt::sprintf(kFolderNameSlash, section));
  return true;
}

// Checks a path without creating anything. With "Work\A\B", where A is a folder and B does not
// exist, A's id becomes the parent, B gives 0 and the walk ends with success. If A were a project,
// FindChild would give -1 and the entry would fail with 152.
bool TAutoSetup::ValidatePath(const std::string& path, const std::string& section) {
  std::vector<std::string> elements;
  if (!SplitPath(path, section, elements)) return false;
  if (elements.empty()) return Fail(150, fmt::sprintf(autosetup::kPathMissing, section));
  // The base is compared without case, and the walk then starts at kWorkFolder by id, so "work\A"
  // and "Work\A" lead to the same folder.
  if (!SameText(elements[0], "Work")) return Fail(151, fmt::sprintf(autosetup::kPathBase, section));
  // Only the part of the path that exists already can run into a project;
  // the first missing element starts what the entry will create.
  int32_t parent = kWorkFolder;
  std::string shown = "Work";
  for (size_t i = 1; i < elements.size(); ++i) {
    int32_t child = FindChild(parent, elements[i]);
    if (child < 0) return Fail(152, fmt::sprintf(autosetup::kPathThroughProject, elements[i], shown));
    if (child == 0) break;
    parent = child;
    shown += "\\" + elements[i];
  }
  return true;
}

// Returns -1 when there is no such user on this server. The id is copied before ReleaseUser, since
// the record may not be read after it.
int32_t TAutoSetup::FindUserId(const std::string& name) {
  TEnumUser* user = nullptr;
  if (!fServer->FindUser(name, fServer->Config->ServerId, user)) return -1;
  int32_t id = user->Id;
  fServer->ReleaseUser(user);
  return id;
}

// Finds a child by name, ignoring case. The result has three meanings: above 0 is a folder's id, 0
// means no match (or the parent could not be opened), and -1 means the name belongs to a project,
// which a path cannot go through. Callers must test for -1 before using the result as an id.
int32_t TAutoSetup::FindChild(int32_t parentId, const std::string& name) {
  std::vector<int32_t> children;
  {
    TEnumFolder* parent = nullptr;
    if (!fServer->GetFolder(parentId, parent)) return 0;
    // The ids are copied so that the parent can be released before the children are opened; only
    // one folder is held at a time.
    for (size_t i = 0; i < parent->Children.Count(); ++i) children.push_back(parent->Children[i]);
    fServer->ReleaseFolder(parent);
  }
  int32_t result = 0;  // the last match in the child list decides
  for (int32_t id : children) {
    TEnumFolder* child = nullptr;
    // A child that can no longer be opened is skipped, as it may have gone since the ids were
    // copied.
    if (!fServer->GetFolder(id, child)) continue;
    // A node marked deleted is on its way out; nothing is filed under it.
    bool match = !child->IsDeleted() && SameText(child->Name, name);
    fServer->ReleaseFolder(child);
    if (!match) continue;
    TEnumProject* project = nullptr;
    // GetFolder answers for projects too, so this second lookup tells them apart. Only whether it
    // succeeds matters, and the project is released at once.
    if (fServer->GetProject(id, project)) {
      fServer->ReleaseProject(project);
      result = -1;
    } else {
      result = id;
    }
  }
  return result;
}
