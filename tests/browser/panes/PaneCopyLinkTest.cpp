// "Copy Link" of the snippets and resources panes: only one selected row
// with a link replaces the clipboard; anything else leaves it alone.
#include "browser/panes/PaneCopyLink.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/adapters/SnippetRVProxy.h"

namespace {

// Runs the two copy commands on real views filled from lists in memory, without a window or
// server. SetUp installs the hub, merges three snippets and three resources, then binds a proxy to
// each view. The test selects the same rows in both views and compares the link offered, the
// returned flag and the clipboard.
struct CopyLinkPanes : testing::Test {
  THooks Hub{MainHubFirst, MainHubLast};
  TEnumSnippets Snippets;
  TEnumResources Resources;
  TProjectCategories Categories;
  TReportView SnippetView{"rvProjectSnippets"}, ResourceView{"rvProjectResources"};
  std::unique_ptr<TSnippetRVProxy> SnippetPane;
  std::unique_ptr<TResourceRVProxy> ResourcePane;

  void SetUp() override {
    SetMainHub(&Hub);
    Snippets.HookId = hidSnippets;
    Resources.HookId = hidResources;
    Categories.HookId = hidCategories;
    Categories.AddWithId("General", 1);
    for (int32_t id = 1; id <= 3; ++id) {
      auto s = std::make_unique<TEnumSnippet>();
      s->Id = id;
      s->CategoryId = 1;
      // The third record gets no link, which provides a row that can be selected but has nothing
      // to copy.
      s->SourceUrl = id == 3 ? "" : "http://127.0.0.1/snippet" + std::to_string(id);
      Snippets.Merge(std::move(s));
      auto r = std::make_unique<TEnumResource>();
      r->Id = id;
      r->CategoryId = 1;
      SetResourceSourceUrl(*r, id == 3 ? "" : "http://127.0.0.1/resource" + std::to_string(id));
      Resources.Merge(std::move(r));
    }
    SnippetPane = std::make_unique<TSnippetRVProxy>(&SnippetView);
    ResourcePane = std::make_unique<TResourceRVProxy>(&ResourceView);
    SnippetPane->SetData(&Snippets, &Categories);
    ResourcePane->SetData(&Resources, &Categories);
  }
  void TearDown() override {
    // The proxies go first, while the hub, the lists and the views they were set up with still
    // exist.
    SnippetPane.reset();
    ResourcePane.reset();
    SetMainHub(nullptr);
  }
  static void Select(TReportView& view, const std::vector<const void*>& records) {
    // Selecting is repeated until the count fits, as rows may not be in the view yet. Each try
    // clears first, so an empty list also replaces an earlier selection.
    ASSERT_TRUE(ProcessMessagesUntil(
        [&] {
          view.ClearSelection();
          view.SelectRecords(records);
          return view.SelectedRecords().size() == records.size();
        },
        10000));
  }
};

}  // namespace

TEST_F(CopyLinkPanes, OnlyOneSelectedRowWithALinkReplacesTheClipboard) {
  struct TCase {
    std::vector<int> Rows;  // indexes of the selected records
    std::string Copied;     // the row's number in the link, or "" for nothing copied
  };
  // Rows count from 0 and ids from 1, so row 1 expects a link ending in 2. Row 2 has no link, and
  // two rows together copy nothing.
  const std::vector<TCase> cases = {{{}, ""}, {{0}, "1"}, {{1}, "2"}, {{2}, ""}, {{0, 1}, ""}};
  for (const TCase& c : cases) {
    std::vector<const void*> snippets, resources;
    for (int row : c.Rows) {
      snippets.push_back(Snippets.GetItem(row));
      resources.push_back(Resources.GetItem(row));
    }
    Select(SnippetView, snippets);
    Select(ResourceView, resources);
    for (bool snippetPane : {true, false}) {
      // A known text is put in before each command, so an untouched clipboard can be told from one
      // that was emptied.
      QGuiApplication::clipboard()->setText("before");
      const std::string link = snippetPane ? SnippetLinkToCopy(*SnippetPane) : ResourceLinkToCopy(*ResourcePane);
      const bool copied = snippetPane ? CopySnippetLink(*SnippetPane) : CopyResourceLink(*ResourcePane);
      const std::string expected =
          c.Copied.empty() ? "" : std::string("http://127.0.0.1/") + (snippetPane ? "snippet" : "resource") + c.Copied;
      EXPECT_EQ(link, expected) << c.Rows.size();
      EXPECT_EQ(copied, !expected.empty());
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.empty() ? "before" : expected);
    }
  }
}
