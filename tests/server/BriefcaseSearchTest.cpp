// A briefcase copy is searched on the server its project belongs to, never
// beside that project here: project search leaves it out, even the owner's.
#include "SearchFixture.h"
#include "server/OBriefcaseJournal.h"

using namespace servertest;

namespace {

class BriefcaseSearch : public SearchTest {};

TEST_F(BriefcaseSearch, ABriefcaseCopyIsLeftOutOfProjectSearch) {
  const int32_t alice = NewUser("alice");
  const int32_t home = NewProject("Lenses", alice);
  const int32_t copy = NewProject("Lenses (briefcase)", alice);
  const int32_t plain = NewProject("Prisms", alice);
  AddBookmark(home, "http://home/", "prism");
  AddBookmark(copy, "http://copy/", "prism");
  AddBookmark(plain, "http://plain/", "prism");
  OnServer([&] {
    TBriefcaseItem item;
    item.Id = copy;
    item.OwnerUserId = alice;
    item.SourceProjectId = 4711;
    item.SourceServerGUID.D1 = 0xABCD;
    Server->Journal->Merge(item);
    // A user's briefcase folder entry names a folder, not a copy.
    TBriefcaseItem folder;
    folder.Id = plain;
    folder.OwnerUserId = alice;
    folder.SourceServerGUID.D1 = 0xABCD;
    Server->Journal->Merge(folder);
  });
  std::shared_ptr<TMessageLog> messages;
  TRecordedSession* session = Searcher(alice, home, messages);
  const TSearchRun run = RunSearch(session, *messages, Settings("prism"), 0, 300);
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.Urls(), (std::set<std::string>{"http://home/", "http://plain/"}));
}

}  // namespace
