// A bookmark comment from an untrusted client: one BookmarkUpdate request of
// a logged-on session on an in-process server, on a bookmark that is reset
// to three comments (two of another user) before every input.
//
// Input: byte 0 chooses the request: bit 0 the comment flag (merge the
// comment), bit 1 the description flag, bit 2 the project's author lock,
// bit 3 whether the rest is the comment record itself (record type 79) or
// its fields {u16 id, u8 flags, text} from which the record is made.
//
// After every request, accepted or refused: the row is readable, its URL and
// creator are untouched, its comments are numbered 1 to n in order, at most
// one was added, and under the author lock the other user's comments are
// unchanged.
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzServer.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"

using namespace fuzzserver;

namespace {

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gProject = 0, gBookmark = 0, gOther = 0;
const char* const kUrl = "https://fuzz.example/page";

TEnumBookmark Fixture(int32_t ownerId) {
  TEnumBookmark b;
  b.Id = gBookmark;
  b.Url = kUrl;
  b.Status = 0x01;
  b.Description = "description";
  b.CategoryId = 1;
  b.CreatorId = gOther;
  for (uint16_t i = 1; i <= 3; ++i) {
    TBookmarkCommentRec c;
    c.Id = i;
    c.Text = "comment " + std::to_string(i);
    c.UserId = static_cast<uint32_t>(i == 2 ? ownerId : gOther);
    b.Comments.push_back(c);
  }
  return b;
}

std::string CommentRecord(const uint8_t* data, size_t size) {
  TBookmarkCommentRec c;
  if (size >= 2) std::memcpy(&c.Id, data, 2);
  if (size >= 3) c.Flags = data[2];
  if (size > 3) c.Text.assign(reinterpret_cast<const char*>(data) + 3, size - 3);
  return RecordText(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("commenter", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gOther = NewAccount(*w.Server, "author", false);
    gProject = w.Server->CreateFolder(1, gOther, 0, "Fuzzed", fkProject);
    Check(gProject != 0, "no project");
    TEnumProject project;
    project.Id = gProject;
    project.Kind = fkProject;
    project.Name = "Fuzzed";
    project.OwnerId = gOther;
    Check(w.Server->SaveProject(project, false), "no project row");
    w.Server->StorePermissions({{w.UserId, gProject, pcBookmarks, prView | prModify}});
    TEnumBookmark b = Fixture(w.UserId);
    Check(w.Server->SaveBookmark(gProject, b, false), "no bookmark");
    gBookmark = b.Id;
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TFuzzServer& w = World();
  const uint8_t mode = data[0];
  const std::string comment = (mode & 8) ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                                         : CommentRecord(data + 1, size - 1);
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    TEnumBookmark fixture = Fixture(w.UserId);
    Check(server.SaveBookmark(gProject, fixture, false), "the bookmark cannot be reset");
    TEnumProject* project = nullptr;
    Check(server.GetProject(gProject, project), "project gone");
    const bool locked = (mode & 4) != 0;
    project->Flags = locked ? pfAuthorLock : 0;
    server.ReleaseProject(project);

    w.Session->Refused = false;
    w.Session->BookmarkUpdate(gProject, gBookmark, "new description", comment, mode & 3);

    TEnumBookmark row;
    Check(server.GetBookmark(gProject, gBookmark, row), "the bookmark cannot be read");
    Check(row.Url == kUrl && row.CreatorId == gOther, "the bookmark's identity changed");
    Check(row.Comments.size() == 3 || row.Comments.size() == 4, "comments lost or more than one added");
    for (size_t i = 0; i < row.Comments.size(); ++i)
      Check(row.Comments[i].Id == i + 1, "comments out of order");
    if (locked) {
      for (size_t i = 0; i < 3; ++i)
        if (fixture.Comments[i].UserId != static_cast<uint32_t>(w.UserId))
          Check(row.Comments[i].Text == fixture.Comments[i].Text, "a locked comment changed");
      Check(row.Description == fixture.Description, "a locked description changed");
    }
    return 1;
  });
  return 0;
}
