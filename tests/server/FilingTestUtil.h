// Fixture of the project-creation, folder-filing and resource-file tests: an
// ordinary user logged on to a recorded session, folders made directly on
// the server, and rights granted entry by entry.
#pragma once

#include <fmt/printf.h>

#include "SessionTestUtil.h"
#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "server/ServerErrors.h"

namespace servertest {

class FilingTest : public SessionTest {
 protected:
  // The order matters: the base set-up comes first, and SetSessionUser needs both the user and the
  // session made before it.
  void SetUp() override {
    SessionTest::SetUp();
    UserId = NewUser("olga");
    Session = NewSession(&Messages);
    SetSessionUser(Session, UserId);
    AddRecorder(9000);
  }

  // CreateFolder takes the owner before flags, name and kind, unlike this helper. A failure is
  // reported but does not stop the test, so the caller may go on with id 0.
  int32_t Folder(int32_t parentId, const std::string& name, uint8_t kind = fkFolder, uint8_t flags = 0,
                 int32_t ownerId = 0) {
    int32_t id = 0;
    OnServer([&] { id = Server->CreateFolder(parentId, ownerId, flags, name, kind); });
    EXPECT_NE(id, 0) << LastErr().Text;
    return id;
  }
  void Grant(int32_t principal, int32_t object, uint8_t category, uint8_t rights) {
    OnServer([&] { Server->StorePermissions({{principal, object, category, rights}}); });
  }
  // Asks the server's own rights check, so the answer is what HasRight decides, not whether such
  // an entry is stored.
  bool Has(int32_t principal, int32_t object, uint8_t category, uint8_t rights) {
    bool has = false;
    OnServer([&] { has = Server->Permissions->HasRight(principal, object, category, rights); });
    return has;
  }
  // Copied before the folder is released, since the pointer is not to be used afterwards. An
  // unknown id gives a default record without failing the test.
  TEnumFolder FolderRec(int32_t id) {
    TEnumFolder copy;
    OnServer([&] {
      TEnumFolder* folder = nullptr;
      if (!Server->GetFolder(id, folder)) return;
      copy = *folder;
      Server->ReleaseFolder(folder);
    });
    return copy;
  }
  // A copy of the stored project (Id 0 when there is none).
  std::unique_ptr<TEnumProject> ProjectRec(int32_t id) {
    auto copy = std::make_unique<TEnumProject>();
    OnServer([&] {
      TEnumProject* project = nullptr;
      if (!Server->GetProject(id, project)) return;
      copy->Assign(*project);
      // The copy belongs to the caller, not to the server's cache, whatever the original's mark
      // says.
      copy->Cached = false;
      Server->ReleaseProject(project);
    });
    return copy;
  }
  // The error replies the session sent since the last Clear: code and text.
  std::vector<std::pair<int32_t, std::string>> Errors() {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const TMessage& m : Messages->WithCode(chError)) {
      TDoErrorRec rec;
      // A reply that cannot be read fails the test but still adds its pair, so the count matches
      // the replies sent.
      EXPECT_TRUE(StrToErrorRec(m.Text, rec));
      out.emplace_back(rec.Code, rec.Text);
    }
    return out;
  }
  std::vector<TNotice> Notices(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  // Empties both logs, so that later checks see only what follows. Log->Lock guards the notices;
  // the message log is cleared through its own method.
  void ClearHeard() {
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
    Messages->Clear();
  }
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    OnServer([&] {
      for (int i = 0; i < Server->StatusLines.Count(); ++i) {
        TStatusItemRec line;
        if (Server->StatusLines.GetItem(i, line)) out.push_back(line.Text);
      }
    });
    return out;
  }

  int32_t UserId = 0;
  // Not owned by the fixture, so it must not be deleted here.
  TRecordedSession* Session = nullptr;
  std::shared_ptr<TMessageLog> Messages;
};

// The format is read printf style: "No %s" with "olga" gives "No olga". It should take exactly one
// string, and a literal percent sign has to be doubled.
inline std::string Refusal(const char* format, const std::string& name) { return fmt::sprintf(format, name); }

}  // namespace servertest
