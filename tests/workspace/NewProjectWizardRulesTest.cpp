// The project wizard's rules without a window: what each folder view
// offers over a small tree with given rights, the recent list's order, the
// page Back goes to, the texts and numbers built from counts and sizes,
// which items are live, and the default category names.
#include "workspace/NewProjectWizRules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "ui/adapters/FolderAccess.h"

namespace {

// HomeUser answers with one of these two ids: kMe for nodes under home 20, kOther for nodes under
// any other user home.
constexpr int32_t kMe = 7, kOther = 9;

// A tree: work root 1 with topic folder 10 (project 11 in it), users root 2
// with my home 20 (personal 21, topic 22 in it, project 23 in that,
// briefcase 24, scrapbook 25, results 26) and another's home 30 (personal 31).
struct TWizardTree {
  // Facts() hands out pointers into this map. Inserting into a std::map does not move the entries
  // already there, so a node may be added while earlier pointers are in use.
  std::map<int32_t, TEnumFolder> Nodes;
  // Ids with the given right. Nothing is inherited from a parent: a right on folder 10 says
  // nothing about project 11, which has to be listed itself.
  std::set<int32_t> View, Add, Modify;

  TWizardTree() {
    Put(1, 0, fkTop0);
    Put(10, 1, fkFolder);
    Put(11, 10, fkProject);
    Put(12, 1, fkProject);
    Put(2, 0, fkTop1);
    Put(20, 2, fkUserHome);
    Put(21, 20, fkPersonal);
    Put(22, 21, fkFolder);
    Put(23, 22, fkProject);
    Put(24, 20, fkBriefcase);
    Put(25, 20, fkScrapbook);
    Put(26, 20, fkSearchResults);
    Put(30, 2, fkUserHome);
    Put(31, 30, fkPersonal);
    Put(40, 1, fkCommunity);
  }
  // Writes over a node that has the same id. The parent is not looked up, so a test can build a
  // node with a missing parent.
  void Put(int32_t id, int32_t parent, uint8_t kind) {
    TEnumFolder& node = Nodes[id];
    node.Id = id;
    node.ParentId = parent;
    node.Kind = kind;
  }
  // The functions handed out capture this tree by pointer and read it on each call. The tree must
  // outlive the facts, and a later change to the rights shows even through facts taken earlier.
  TWizardFolderFacts Facts() const {
    TWizardFolderFacts facts;
    facts.Me = kMe;
    facts.Find = [this](int32_t id) -> const TEnumFolder* {
      auto at = Nodes.find(id);
      return at == Nodes.end() ? nullptr : &at->second;
    };
    // Collects the node itself first, then its parents, until a parent id has no node; 0 has none,
    // so a root ends the chain. For 23 this gives 23, 22, 21, 20, 2. The limit of 20 ends the walk
    // should parents ever form a loop.
    auto walk = [this](int32_t id) {
      std::vector<const TEnumFolder*> chain;
      for (auto at = Nodes.find(id); at != Nodes.end() && chain.size() < 20; at = Nodes.find(at->second.ParentId))
        chain.push_back(&at->second);
      return chain;
    };
    // The nearest user home on the way up decides: 23 reaches 20 and gives kMe, 31 reaches 30 and
    // gives kOther. The chain of 11 is 11, 10, 1 with no home in it, which gives 0.
    facts.HomeUser = [walk](int32_t id) {
      for (const TEnumFolder* node : walk(id))
        if (node->Kind == fkUserHome) return node->Id == 20 ? kMe : kOther;
      return 0;
    };
    // The last node of the chain counts as the root, even when its parent is merely unknown: a
    // project whose parent has no node answers with its own kind. 255 is the answer for an id that
    // is not in the tree at all.
    facts.RootKind = [walk](int32_t id) -> uint8_t {
      const auto chain = walk(id);
      return chain.empty() ? 255 : chain.back()->Kind;
    };
    facts.CanView = [this](int32_t id) { return View.count(id) != 0; };
    facts.CanAdd = [this](int32_t id) { return Add.count(id) != 0; };
    facts.CanModify = [this](int32_t id) { return Modify.count(id) != 0; };
    return facts;
  }
};

TEST(NewProjectWizardRules, EachFolderViewOffersWhatTheTableSays) {
  // Each column holds the state expected from the filter of the same name, for the node with this
  // id.
  struct TRow {
    int32_t Id;
    int32_t Template, AllProjects, WorkTopic, PersonalTopic;
  };
  // Rights: add on 10, 21, 22; modify on 11, 23; view on 10. Project 12
  // lies under the root without rights.
  TWizardTree tree;
  tree.Add = {10, 21, 22};
  tree.Modify = {11, 23};
  tree.View = {10};
  const TRow rows[] = {
      {1, fsGrey, fsGrey, fsGrey, fsCarrier},
      {2, fsGrey, fsGrey, fsCarrier, fsHidden},
      {10, fsCarrier, fsGrey, fsSelectable, fsCarrier},         // view right, nobody's
      {11, fsSelectable, fsSelectable, fsGrey, fsCarrier},      // in a selectable folder, may modify
      {12, fsCarrier, fsCarrier, fsGrey, fsCarrier},            // the root is grey: stays grey
      {20, fsCarrier, fsCarrier, fsCarrier, fsHidden},
      {21, fsCarrier, fsGrey, fsCarrier, fsSelectable},         // mine
      {22, fsCarrier, fsGrey, fsCarrier, fsSelectable},
      {23, fsSelectable, fsSelectable, fsCarrier, fsGrey},
      {24, fsCarrier, fsGrey, fsCarrier, fsHidden},
      {25, fsCarrier, fsCarrier, fsCarrier, fsHidden},          // no modify right on my Scrapbook here
      {26, fsCarrier, fsCarrier, fsCarrier, fsHidden},
      {31, fsCarrier, fsCarrier, fsCarrier, fsCarrier},         // another's personal folder
      {40, fsCarrier, fsCarrier, fsCarrier, fsCarrier},
  };
  const TWizardFolderFacts facts = tree.Facts();
  for (const TRow& row : rows) {
    // Four checks share this loop, so a failure has to say which node it was about.
    SCOPED_TRACE(row.Id);
    const TEnumFolder& node = tree.Nodes.at(row.Id);
    EXPECT_EQ(WizardFolderState(TWizardFilter::Template, node, facts), row.Template);
    EXPECT_EQ(WizardFolderState(TWizardFilter::AllProjects, node, facts), row.AllProjects);
    EXPECT_EQ(WizardFolderState(TWizardFilter::WorkTopic, node, facts), row.WorkTopic);
    EXPECT_EQ(WizardFolderState(TWizardFilter::PersonalTopic, node, facts), row.PersonalTopic);
  }
  // Without the modify right a project in a selectable folder: hidden among
  // work folders, selectable among personal ones.
  tree.Modify.clear();
  // Only the modify rights are gone. Folders 10 and 22 keep their add right, so the change in the
  // two projects below comes from their own missing right and not from their parents.
  const TWizardFolderFacts bare = tree.Facts();
  EXPECT_EQ(WizardFolderState(TWizardFilter::WorkTopic, tree.Nodes.at(11), bare), fsHidden);
  EXPECT_EQ(WizardFolderState(TWizardFilter::PersonalTopic, tree.Nodes.at(23), bare), fsSelectable);
  // A project whose parent is unknown is hidden in both topic views.
  tree.Put(50, 99, fkProject);
  // Find returns null for parent 99, so the rules must cope with a project that has no parent
  // record.
  EXPECT_EQ(WizardFolderState(TWizardFilter::WorkTopic, tree.Nodes.at(50), tree.Facts()), fsHidden);
  EXPECT_EQ(WizardFolderState(TWizardFilter::PersonalTopic, tree.Nodes.at(50), tree.Facts()), fsHidden);
}

TEST(NewProjectWizardRules, RecentListShowsTheSixteenIdsMostRecentFirst) {
  TWizardTree tree;
  tree.Modify = {11};
  // Slots 2 to 14 stay 0, so the list has a gap between 11 and 12. Slot 15 is the last one, which
  // shows that the search runs through empty slots to the end.
  std::array<int32_t, 16> recent{};
  recent[0] = 23;
  recent[1] = 11;
  recent[15] = 12;
  const TWizardFolderFacts facts = tree.Facts();
  EXPECT_EQ(RecentProjectState(tree.Nodes.at(11), recent, facts), fsSelectable);
  EXPECT_EQ(RecentProjectState(tree.Nodes.at(23), recent, facts), fsGrey) << "mine, but no modify right";
  EXPECT_EQ(RecentProjectState(tree.Nodes.at(12), recent, facts), fsGrey);
  EXPECT_EQ(RecentProjectState(tree.Nodes.at(10), recent, facts), fsHidden) << "not a recent id";
  // Positions are slot indexes: 0 for 23, 1 for 11 and 15 for 12, so a smaller position means more
  // recent.
  EXPECT_LT(RecentPosition(23, recent), RecentPosition(11, recent));
  EXPECT_LT(RecentPosition(11, recent), RecentPosition(12, recent));
  EXPECT_EQ(RecentPosition(0, recent), 16) << "an empty slot names nothing";
}

TEST(NewProjectWizardRules, BackGoesWhereTheItemsSay) {
  // Page 5 is tried both ways: Back goes to page 4 when there are items and skips to page 3 when
  // there are none. Pages 1, 6 and 7 lead to the start page 6.
  struct TCase {
    int Page;
    bool Items;
    int Back;
  } const cases[] = {{1, false, 6}, {2, true, 1}, {3, true, 2}, {4, false, 3},
                     {5, false, 3}, {5, true, 4}, {6, true, 6}, {7, false, 6}};
  for (const TCase& c : cases) EXPECT_EQ(WizardBackPage(c.Page, c.Items), c.Back) << c.Page << " " << c.Items;
}

TEST(NewProjectWizardRules, SizesCountsAndTexts) {
  // Below 1024 bytes the text is "<1", even for 1023. From there on, halves round to the even
  // number: 1536 is 1.5 and gives 2, 2560 is 2.5 and also gives 2, 3584 is 3.5 and gives 4.
  struct TSize {
    uint32_t Bytes;
    const char* Text;
  } const sizes[] = {{1, "<1"}, {512, "<1"}, {1023, "<1"}, {1024, "1"}, {1535, "1"},
                     {1536, "2"}, {2560, "2"}, {3584, "4"}, {10 * 1024 * 1024, "10240"}};
  for (const TSize& s : sizes) EXPECT_EQ(TemplateResourceSizeText(s.Bytes), s.Text) << s.Bytes;
  // A total of 0 must give 0 and not divide by it. The others are rounded percentages: 33.3 gives
  // 33 and 66.7 gives 67.
  EXPECT_EQ(TemplateProgress(0, 0), 0);
  EXPECT_EQ(TemplateProgress(1, 3), 33);
  EXPECT_EQ(TemplateProgress(2, 3), 67);
  EXPECT_EQ(TemplateProgress(5, 5), 100);
  EXPECT_EQ(BookmarksAddedText(0, 3, 3),
            "0 of 3 bookmarks added to your new project (remaining 3 bookmarks already included in project)");
  EXPECT_EQ(CategoriesExistText({"Products"}), "Category \"Products\" already exists in project");
  // From two names on, the quotes go away and the names are joined by a comma without a blank.
  EXPECT_EQ(CategoriesExistText({"Products", "Unknown"}), "Categories Products,Unknown already exists in project");
}

TEST(NewProjectWizardRules, LiveItemsPerKind) {
  // A bookmark is live when 0x01 is set and 0x40 is not, whatever 0x80 says. A snippet is live
  // unless 0x80 is set, a resource unless 0x80 or 0x02 is set. The same byte 0x81 therefore means
  // a live bookmark but a dead snippet and resource.
  struct TCase {
    uint8_t Flags;
    bool Bookmark, Snippet, Resource;
  } const cases[] = {{0x00, false, true, true}, {0x01, true, true, true},  {0x41, false, true, true},
                     {0x02, false, true, false}, {0x80, false, false, false}, {0x81, true, false, false}};
  for (const TCase& c : cases) {
    TEnumBookmark bookmark;
    bookmark.Status = c.Flags;
    TEnumSnippet snippet;
    snippet.Flags = c.Flags;
    TEnumResource resource;
    resource.Flags = c.Flags;
    // The cast makes a failure print the flags as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(IsLiveBookmark(bookmark), c.Bookmark) << int(c.Flags);
    EXPECT_EQ(IsLiveSnippet(snippet), c.Snippet) << int(c.Flags);
    EXPECT_EQ(IsLiveResource(resource), c.Resource) << int(c.Flags);
  }
}

TEST(NewProjectWizardRules, DefaultCategoryNames) {
  EXPECT_EQ(DefaultCategoryNames(""),
            (std::vector<std::string>{"Unknown", "Background Info", "Organizations", "Products", "Reference Sites",
                                      "Search Resources"}));
  // Both line endings separate names, and the empty line between B and C adds no name.
  EXPECT_EQ(DefaultCategoryNames("A\r\nB\n\nC"), (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
