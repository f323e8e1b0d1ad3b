// The snippet tab of the assembled main window: View > "Sni&ppets" opens it
// with the snippet pages and brings it back in front; links to snippet
// categories end on it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QVariant>
#include <string>

#include "HistoryWindowLive.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/tab/OBrowserTab.h"

namespace {

class SnippetTabLive : public THistoryWindowLive {
 protected:
  SnippetTabLive() : THistoryWindowLive("snippet-tab-live") {}

  // Answers the next message box with OK, keeping its text.
  void ReadNextBox(std::string& text) {
    AnswerNextModal([&text](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
  }
};

TEST_F(SnippetTabLive, TheViewMenuOpensTheSnippetTabOnceAndBringsItBackInFront) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  THtmlViewerFrame& frame = Frame();
  TBrowserTabSheet* page = frame.CurrentBrowserTab();
  ASSERT_NE(page, nullptr);
  const int tabs = frame.TabCount();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  EXPECT_NE(snippets, page);
  EXPECT_EQ(frame.TabCount(), tabs + 1);
  EXPECT_EQ(snippets->property("helpContext").toInt(), kSnippetTabHelpContext);
  EXPECT_TRUE(RunUntil([&] { return snippets->URL() == "corvallumen://snippets/snippets.htm"; })) << snippets->URL();

  // With another tab in front the item shows the same snippet tab again.
  ASSERT_TRUE(frame.ActivateTab(page));
  ASSERT_EQ(frame.CurrentBrowserTab(), page);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.CurrentBrowserTab() == snippets; }));
  EXPECT_EQ(frame.SnippetTab, snippets);
  EXPECT_EQ(frame.TabCount(), tabs + 1);

  // Closing the project forgets the tab.
  ASSERT_TRUE(CloseProject());
  EXPECT_EQ(frame.SnippetTab, nullptr);
}

TEST_F(SnippetTabLive, TheSnippetTabIsAnOrdinaryTabOnceItLeavesTheSnippetPages) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  THtmlViewerFrame& frame = Frame();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  ASSERT_TRUE(RunUntil([&] { return snippets->URL() == "corvallumen://snippets/snippets.htm"; }));

  frame.GoUrl(kHistoryPage, kGoCurrent);
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab == nullptr; }));
  EXPECT_EQ(snippets->URL(), kHistoryPage);
  const int tabs = frame.TabCount();
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  EXPECT_NE(frame.SnippetTab, snippets);
  EXPECT_EQ(frame.TabCount(), tabs + 1);
}

TEST_F(SnippetTabLive, ACategoryLinkNoBoundCategoryNamesCannotBeOpened) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  // Without an open project the box is bound to no categories.
  ASSERT_TRUE(CloseProject());
  THtmlViewerFrame& frame = Frame();
  std::string text;
  ReadNextBox(text);
  const int tabs = frame.TabCount();
  EXPECT_EQ(frame.GoUrl("Optics [5]", kGoNewTab, kSiteSnippetCategory), frame.SnippetTab);
  EXPECT_EQ(text, "Unable to open snippet category");
  EXPECT_EQ(frame.TabCount(), tabs) << "no tab is made for the link";
}

}  // namespace
