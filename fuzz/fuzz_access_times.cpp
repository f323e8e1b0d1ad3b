// Access-time records from an untrusted administrator's client: the full
// form (user and project ids, server times, flags, the two weekly grids, the
// 172-byte time zone and its name) exactly as the operation UserAccessTimes
// receives it, sent by an administrator's session of an in-process server.
//
// Every input must end in a refusal on the error channel that leaves the
// stored rules as they were, or in a clean store: the record names an
// existing user (the administrator, the template or the plain account) and
// that user's row reads back as the record, and the access-time check of a user
// who falls back to the template row (the stored zone converted, the grid
// looked up) runs on whatever was stored.
#include <QCoreApplication>
#include <cstdint>
#include <string>

#include "FuzzServer.h"
#include "core/records/UserAccessTimes.h"
#include "server/AccessTimeCheck.h"

using namespace fuzzserver;

namespace {

constexpr int32_t kTemplateUser = 0x20000006;

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gPlainUser = 0;  // an account without a row of its own: the template decides

// The table form of the rules stored for a user ("" when none).
std::string StoredRules(TBrowserServer& server, int32_t userId) {
  TUserAccessTimes rules;
  bool found = false;
  Check(server.LoadAccessTimes(userId, 0, rules, &found), "the rules could not be read");
  return found ? TableBlobOf(rules) : std::string();
}

// Removes a user's own row, so that the template decides for the user.
void RemoveOwnRow(TBrowserServer& server, int32_t userId) {
  TTableHold t = server.Table(TServerTable::AccessTimes);
  t->SetIndexFieldNames("ProjectId;UserId");
  Check(t->FindKey({0, userId}) && t->Delete(), "the account has no row to remove");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("root", true);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gPlainUser = NewAccount(*w.Server, "plain", false);
    RemoveOwnRow(*w.Server, gPlainUser);
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  const std::string input(reinterpret_cast<const char*>(data), size);
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    const std::string ownBefore = StoredRules(server, w.UserId);
    const std::string templateBefore = StoredRules(server, kTemplateUser);
    w.Session->Refused = false;
    w.Session->UserAccessTimes(0, 0, input);
    if (w.Session->Refused) {
      Check(StoredRules(server, w.UserId) == ownBefore, "a refused record changed the own rules");
      Check(StoredRules(server, kTemplateUser) == templateBefore, "a refused record changed the template");
    } else {
      TUserAccessTimes sent;
      Check(LoadRecordText(input, sent), "an unreadable record was stored");
      Check(sent.ProjectId == 0, "rules of a project were stored");
      const bool knownUser = sent.UserId == w.UserId || sent.UserId == kTemplateUser || sent.UserId == gPlainUser;
      Check(knownUser, "rules of an unknown user were stored");
      Check(StoredRules(server, sent.UserId) == TableBlobOf(sent), "the stored rules differ from the record");
      // The plain account must keep falling back to the template.
      if (sent.UserId == gPlainUser) RemoveOwnRow(server, gPlainUser);
    }
    // The check reads whatever the template now holds.
    TEnumProject project;
    project.Kind = 3;
    double local = 0;
    server.CheckAccessTime(gPlainUser, project, local);
    project.Flags = 0x04;
    server.CheckAccessTime(gPlainUser, project, local);
    server.CanOpenPersonal(gPlainUser, project);
    return 1;
  });
  return 0;
}
