// The search-options outline: the request shown in the controls and read
// back from them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

#include "core/records/SearchBlob.h"
#include "ui/adapters/SearchOutlineProxy.h"
#include "ui/controls/CheckOutline.h"

namespace {

// One window's controls; with or without an exact-phrase check box.
struct TSearchControls {
  // The proxy gets a null exact-phrase box when none was made; only then are its three match-mode
  // buttons set, so a test runs with the box or with the buttons, not both.
  explicit TSearchControls(bool withExactPhrase) {
    // Without an editable line, setCurrentText would only pick an item already in the list, and
    // this list is empty.
    searchText.setEditable(true);
    if (withExactPhrase) exact = std::make_unique<QCheckBox>();
    proxy = std::make_unique<TSearchOutlineProxy>(&outline, &searchText, &searchAll, exact.get());
    if (!withExactPhrase) {
      proxy->AnyWord = &anyWord;
      proxy->AllWords = &allWords;
      proxy->ExactPhrase = &exactPhrase;
    }
  }
  QTreeWidget outline;
  QComboBox searchText;
  QCheckBox searchAll;
  std::unique_ptr<QCheckBox> exact;
  QWidget buttonPanel;  // one parent makes the match-mode buttons exclusive
  // The buttons must be declared after their parent. Members are destroyed in reverse order, so
  // each button leaves the panel before the panel goes; the other way round the panel would delete
  // members it does not own.
  QRadioButton anyWord{&buttonPanel}, allWords{&buttonPanel}, exactPhrase{&buttonPanel};
  // Declared last so that it is destroyed first, while the controls it holds pointers to are still
  // there.
  std::unique_ptr<TSearchOutlineProxy> proxy;

  TOutlineNode* Node(int key) { return FindOutlineNode(outline, key); }
  // The check states of every node in outline order, with captions.
  std::vector<std::string> Shown() {
    std::vector<std::string> lines;
    for (int i = 0; i < outline.topLevelItemCount(); ++i) {
      QTreeWidgetItem* root = outline.topLevelItem(i);
      lines.push_back(root->text(0).toStdString());
      for (int c = 0; c < root->childCount(); ++c) {
        // The cast is unchecked: it relies on each child of a root being a TOutlineNode, while the
        // roots themselves are read as plain items.
        auto* node = static_cast<TOutlineNode*>(root->child(c));
        lines.push_back("  " + std::to_string(node->Key()) + (node->Checked() ? " [x] " : " [ ] ") +
                        node->text(0).toStdString());
      }
    }
    lines.push_back("text=" + searchText.currentText().toStdString() + " all=" + std::to_string(searchAll.isChecked()));
    return lines;
  }
};

// A failed save is reported by EXPECT_TRUE but does not stop the test; the caller then gets
// whatever text was written.
std::string Record(const TSearchBlob& blob) {
  std::string text;
  EXPECT_TRUE(blob.SaveToStr(text));
  return text;
}

}  // namespace

TEST(TSearchOutlineProxy, ShowsTheRootsAndNodesInKeyThenCaptionOrder) {
  TSearchControls c(true);
  c.proxy->SetSearchData("");  // the defaults
  // Keys rise within a root but not over the whole outline: 16 stands under the first root, ahead
  // of 11 under the second.
  EXPECT_EQ(c.Shown(), (std::vector<std::string>{
                           "Project Scope",
                           "  4 [x] Search all projects",
                           "  5 [ ] Search my projects",
                           "  16 [ ] Search open project",
                           "Search browser Favorites & Bookmarks",
                           "  11 [x] Search local drives",
                           "  12 [ ] Search network drives",
                           "Search Options",
                           "  13 [x] Search bookmark descriptions",
                           "  14 [x] Search snippets",
                           "  15 [x] Search resource descriptions",
                           "text= all=0",
                       }));
  // The three scopes exclude each other and so are radio nodes; the drives can be chosen together
  // and are check nodes.
  EXPECT_EQ(c.Node(16)->Kind(), TOutlineNode::TKind::Radio);
  EXPECT_EQ(c.Node(12)->Kind(), TOutlineNode::TKind::Check);
  EXPECT_FALSE(c.outline.topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(c.proxy->FindNode(99), nullptr);
  EXPECT_EQ(c.proxy->FindNode(14), c.Node(14));
  // Expand was not set here, so the roots stay closed; the last test sets it and finds them open.
  EXPECT_FALSE(c.outline.topLevelItem(0)->isExpanded());
}

TEST(TSearchOutlineProxy, ARequestRoundTripsThroughItsText) {
  TSearchBlob request;
  request.SearchText = "river delta";
  // Snippets, drives and scope are set opposite to what the defaults test shows, so a value lost
  // on the way would fall back visibly.
  request.SearchSnippets = 0;
  request.LocalDrives = 0;
  request.NetworkDrives = 1;
  request.ProjectScope = psOpenProject;
  request.OptionSwitch = 1;
  request.MatchMode = mmExactPhrase;

  for (bool withExactPhrase : {true, false}) {
    TSearchControls first(withExactPhrase);
    ASSERT_TRUE(first.proxy->SetSearchData(Record(request)));
    const std::vector<std::string> shown = first.Shown();
    EXPECT_TRUE(first.Node(16)->Checked());
    // Only the chosen branch is evaluated, which matters because exact is null when the buttons
    // are in use.
    EXPECT_TRUE(withExactPhrase ? first.exact->isChecked() : first.exactPhrase.isChecked());

    const std::string text = first.proxy->GetSearchData();
    TSearchBlob read;
    ASSERT_TRUE(read.LoadFromStr(text));
    EXPECT_EQ(read.SearchText, "river delta");
    EXPECT_EQ(read.ProjectScope, psOpenProject);
    EXPECT_EQ(read.MatchMode, mmExactPhrase);
    EXPECT_EQ(read.OptionSwitch, 1);
    EXPECT_EQ(read.SearchSnippets, 0);
    EXPECT_EQ(read.NetworkDrives, 1);
    EXPECT_EQ(read.LocalDrives, 0);
    // Fields the outline does not show: off, and the remaining one on.
    EXPECT_EQ(read.Switch3 | read.Switch4 | read.Switch5, 0);
    EXPECT_EQ(read.Switch8, 1);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 120);  // written in this program's record version

    // A fresh set of controls has nothing left over from the first, so an equal picture and an
    // equal text can only come from the text passed in.
    TSearchControls second(withExactPhrase);
    ASSERT_TRUE(second.proxy->SetSearchData(text));
    EXPECT_EQ(second.Shown(), shown);
    EXPECT_EQ(second.proxy->GetSearchData(), text);
  }
}

TEST(TSearchOutlineProxy, AnEmptyTextKeepsTheRequest) {
  TSearchControls c(false);
  TSearchBlob request;
  request.SearchText = "kept";
  request.ProjectScope = psMyProjects;
  request.MatchMode = mmAnyWord;
  ASSERT_TRUE(c.proxy->SetSearchData(Record(request)));
  // The user changes the controls; an empty text shows the kept request again.
  c.Node(16)->SetChecked(true);
  c.searchText.setCurrentText("changed");
  c.allWords.setChecked(true);
  // ReadControls was not called after the changes, so the request still holds the old values, and
  // showing it overwrites scope, text and match mode alike.
  ASSERT_TRUE(c.proxy->SetSearchData(""));
  EXPECT_TRUE(c.Node(5)->Checked());
  EXPECT_FALSE(c.Node(16)->Checked());
  EXPECT_EQ(c.searchText.currentText(), "kept");
  EXPECT_TRUE(c.anyWord.isChecked());
  EXPECT_EQ(c.proxy->Request().SearchText, "kept");

  // A text that holds no request keeps it as well, and says so.
  EXPECT_FALSE(c.proxy->SetSearchData("not a record"));
  EXPECT_EQ(c.proxy->Request().SearchText, "kept");
  EXPECT_EQ(c.searchText.currentText(), "kept");
}

TEST(TSearchOutlineProxy, ReadsScopeAndMatchModeFromTheControls) {
  TSearchControls radios(false);
  radios.proxy->SetSearchData("");
  radios.Node(5)->SetChecked(true);  // radio nodes are exclusive
  EXPECT_FALSE(radios.Node(4)->Checked());
  // ReadControls carries the state of the controls into the request; the expectations look at the
  // request, not at the controls.
  radios.proxy->ReadControls();
  EXPECT_EQ(radios.proxy->Request().ProjectScope, psMyProjects);
  radios.Node(5)->SetChecked(false);  // a group never goes empty
  EXPECT_TRUE(radios.Node(5)->Checked());

  struct Case {
    QRadioButton* Checked;
    uint8_t Mode;
  } cases[] = {{&radios.anyWord, mmAnyWord}, {&radios.exactPhrase, mmExactPhrase}, {&radios.allWords, mmAllWords}};
  // The buttons share a parent, so checking one releases the one before, and each pass reads
  // exactly one checked button.
  for (const Case& c : cases) {
    c.Checked->setChecked(true);
    radios.proxy->ReadControls();
    EXPECT_EQ(radios.proxy->Request().MatchMode, c.Mode);
  }
  // No button checked: the mode stays.
  TSearchControls unset(false);
  QRadioButton lone;
  // One button is present but unchecked and the other two are null, so no control can name a mode.
  // The mode set by the record must then survive ReadControls.
  unset.proxy->AllWords = &lone;
  unset.proxy->AnyWord = unset.proxy->ExactPhrase = nullptr;
  TSearchBlob exact;
  exact.MatchMode = mmExactPhrase;
  unset.proxy->SetSearchData(Record(exact));
  unset.proxy->ReadControls();
  EXPECT_EQ(unset.proxy->Request().MatchMode, mmExactPhrase);

  TSearchControls box(true);
  box.proxy->SetSearchData("");
  box.exact->setChecked(false);
  box.proxy->ReadControls();
  EXPECT_EQ(box.proxy->Request().MatchMode, mmAnyWord);  // an unchecked box means any word
}

TEST(TSearchOutlineProxy, ExpandOpensTheRootsAndSelectsTheFirstNode) {
  TSearchControls c(true);
  // The flag has to be in place before SetSearchData, the call that shows the request.
  c.proxy->Expand = true;
  c.proxy->SetSearchData("");
  for (int i = 0; i < c.outline.topLevelItemCount(); ++i) EXPECT_TRUE(c.outline.topLevelItem(i)->isExpanded());
  // The current item is the first root, not the first option beneath it.
  EXPECT_EQ(c.outline.currentItem(), c.outline.topLevelItem(0));
}
