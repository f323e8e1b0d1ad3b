// The web-search bar driven through its widgets: clicks, keys and drags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <map>
#include <vector>

#include "QtDragDrop.h"
#include "analysis/OSearchProxy.h"
#include "core/records/SearchSettings.h"
#include "ui/controls/CCaptionPageControl.h"
#include "ui/forms/FBase.h"

namespace {

// One OnSearch call as the bar made it. Body stays empty unless the engine's template starts with
// POST:.
struct TSearch {
  std::string Address;
  bool NewTab;
  std::string Body;
};

// Runs the bar inside a real, shown page control and records what comes out of it: searches, right
// clicks and the texts of message boxes. The tests act through mouse, keys and drops, so enabling,
// focus and signal wiring are exercised along with the results.
class SearchBar : public testing::Test {
 protected:
  void SetUp() override {
    Pages.resize(560, 70);
    Bar = new TSearchProxy(Pages);
    Bar->OnSearch = [this](const std::string& address, bool newTab, const std::string& body) {
      Searches.push_back({address, newTab, body});
    };
    Bar->OnRightClick = [this] { ++RightClicks; };
    Table.LoadDefaults();
    // Without the prompt a search reaches OnSearch at once, so most tests can check Searches right
    // after the key or click. The prompt test turns it on again.
    Table.PromptForTab = false;
    // The added tab is filled before SetSettings hands the table to the bar. Its engines are out
    // of order on purpose, with two names that differ only in case, one POST template, one
    // template without a placeholder and an empty second list.
    TSearchSettingsItem& peer = Table.AddTab();
    peer.List1Caption = "Peers";
    peer.List2Caption = "Empty";
    peer.AddEngine1("zeta", "http://127.0.0.1/z?q=<SEARCHTEXT>", "tip zeta", false);
    peer.AddEngine1("Alpha", "http://127.0.0.1/a?q=<SEARCHTEXT>", "tip Alpha", false);
    peer.AddEngine1("beta", "POST:http://127.0.0.1/post?q=<SEARCHTEXT>&x=1", "tip beta", false);
    // The last argument makes this the engine selected at first, although it is neither first in
    // the table nor first in the sorted list.
    peer.AddEngine1("alpha", "http://127.0.0.1/a2?q=<PARAM1>&r=<PARAM2>", "tip alpha 2", true);
    peer.AddEngine1("none", "http://127.0.0.1/n", "tip none", false);
    Bar->SetSettings(&Table);
    Pages.show();
    Pages.activateWindow();
  }
  void TearDown() override { ClearModalAnswers(); }

  // The defaults bring three tabs, so the one added in SetUp has index 3.
  void ShowPeerTab() { Pages.SetActiveTabIndex(3); }
  QStringList Entries(QComboBox* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
    return names;
  }
  void Pick(QComboBox* list, const QString& name) {
    // Choosing from the open drop-down with the keyboard, as a user would.
    list->setFocus();
    // The search is exact and minds case, so "Alpha" and "alpha" are told apart. A missing name
    // gives -1 and must stop here: the loop below would press Up for ever, as the key does not go
    // above the first row. The assertion leaves only this helper, not the calling test.
    const int target = list->findText(name);
    ASSERT_GE(target, 0) << name.toStdString();
    while (list->currentIndex() < target) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > target) QTest::keyClick(list, Qt::Key_Up);
  }
  // Replaces the whole text by key presses, so the edit's own signals fire as they do for a user.
  // Without the select and delete, the keys would add to what an earlier call left.
  void Type(const std::string& text) {
    QLineEdit* edit = Bar->SearchBox->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  void PressEnter() { QTest::keyClick(Bar->SearchBox->lineEdit(), Qt::Key_Return); }
  // Has to be called before the click that opens the box, because a modal box holds up the click
  // until it is closed. The result is captured by value, as the handler runs after this function
  // has returned. A dialog of another kind is recorded too, so it shows up when Boxes is compared.
  void AnswerBox(int result) {
    AnswerNextModal([this, result](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(not a box)");
      return result;
    });
  }
  bool DropOnBox(QMimeData& mime) { return DragAndDrop(Bar->SearchBox->lineEdit(), mime); }

  TCaptionPageControl Pages;
  TSearchProxy* Bar = nullptr;  // owned by the page control
  TSearchSettings Table;
  std::vector<TSearch> Searches;
  std::vector<std::string> Boxes;
  int RightClicks = 0;
};

TEST_F(SearchBar, TabsShowTheirListsSortedWithTheChosenEnginesTip) {
  EXPECT_EQ(Pages.Caption(), "WebSearch");
  EXPECT_EQ(Pages.Tabs(), (QStringList{"Search Engines", "Language/News", "Files/People/Places", "Tab5"}));
  EXPECT_EQ(Bar->Label1->text(), "Main");
  EXPECT_EQ(Bar->List1->currentText(), "Google");
  EXPECT_EQ(Bar->SearchBox->toolTip(), "Enter your search term");
  EXPECT_TRUE(Bar->RadioButton1->isChecked());
  EXPECT_TRUE(Bar->List1->isEnabled());
  EXPECT_FALSE(Bar->List2->isEnabled());

  ShowPeerTab();
  EXPECT_EQ(Bar->Label1->text(), "Peers");
  EXPECT_EQ(Bar->Label2->text(), "Empty");
  // Without regard to case; the two "alpha" keep their table order.
  EXPECT_EQ(Entries(Bar->List1), (QStringList{"Alpha", "alpha", "beta", "none", "zeta"}));
  EXPECT_EQ(Bar->List1->currentText(), "alpha");
  // The item's data is the engine's index in the table, not its row: "alpha" stands in row 1 but
  // was added fourth, so 3.
  EXPECT_EQ(Bar->List1->currentData().toInt(), 3);
  EXPECT_EQ(Bar->SearchBox->toolTip(), "tip alpha 2");
  EXPECT_TRUE(Bar->GoButton->isEnabled());

  // The empty second list: chosen by a click on its radio, Go is off.
  QTest::mouseClick(Bar->RadioButton2, Qt::LeftButton, {}, QPoint(6, Bar->RadioButton2->height() / 2));
  // Only the list of the chosen radio button is enabled, and Go follows that list: with no engine
  // in it there is nothing to search with.
  EXPECT_TRUE(Bar->RadioButton2->isChecked());
  EXPECT_FALSE(Bar->GoButton->isEnabled());
  EXPECT_FALSE(Bar->List1->isEnabled());
  // A click on list 1's label brings it back.
  QTest::mouseClick(Bar->Label1, Qt::LeftButton);
  EXPECT_TRUE(Bar->RadioButton1->isChecked());
  EXPECT_TRUE(Bar->GoButton->isEnabled());

  // The engine chosen stays with the tab across tab changes.
  Pick(Bar->List1, "zeta");
  EXPECT_EQ(Bar->SearchBox->toolTip(), "tip zeta");
  Pages.SetActiveTabIndex(1);
  EXPECT_EQ(Bar->List1->currentText(), "Dictionary, Websters");
  ShowPeerTab();
  EXPECT_EQ(Bar->List1->currentText(), "zeta");
  // The choice is kept in the table as an engine index. "zeta" was added first, so it is 0
  // although it is shown last.
  EXPECT_EQ(Table.GetItem(3)->List1Selected, 0);
}

// The text is trimmed, encoded and then put in place of the placeholder. For <PARAM1> and <PARAM2>
// it is split at the comma, and a parameter without text becomes empty. With POST: the part after
// the question mark moves into the body and the address ends before it.
TEST_F(SearchBar, GoFillsTheChosenTemplate) {
  ShowPeerTab();
  struct TCase {
    const char* Engine;
    const char* Text;
    const char* Address;
    const char* Body;
  };
  const TCase cases[] = {
      {"zeta", "  \"laser diode\"  ", "http://127.0.0.1/z?q=\"laser+diode\"", ""},
      {"zeta", "a&b", "http://127.0.0.1/z?q=a%26b", ""},
      {"alpha", "x", "http://127.0.0.1/a2?q=x&r=", ""},
      {"alpha", "x, y", "http://127.0.0.1/a2?q=x&r=+y", ""},  // the blank is encoded before the split
      {"beta", "wafer", "http://127.0.0.1/post", "q=wafer&x=1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Searches.clear();
    Pick(Bar->List1, c.Engine);
    Type(c.Text);
    PressEnter();
    ASSERT_EQ(Searches.size(), 1u);
    EXPECT_EQ(Searches[0].Address, c.Address);
    EXPECT_EQ(Searches[0].Body, c.Body);
    EXPECT_FALSE(Searches[0].NewTab);
    // The box keeps the words as typed, apart from the outer blanks; the encoding is seen only in
    // the address.
    EXPECT_EQ(Bar->GetSearchText(), QString(c.Text).trimmed().toStdString());
  }

  // No placeholder: nothing happens; an empty text: the error box and nothing.
  Searches.clear();
  Pick(Bar->List1, "none");
  Type("laser");
  QTest::mouseClick(Bar->GoButton, Qt::LeftButton);
  EXPECT_TRUE(Searches.empty());
  Pick(Bar->List1, "zeta");
  Type("   ");
  // Blanks alone count as empty after trimming. The answer is queued only here: the engine without
  // a placeholder above does nothing at all, not even a box.
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Bar->GoButton, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Enter your search terms to search for - see popup hint for tips"});
  EXPECT_TRUE(Searches.empty());
}

TEST_F(SearchBar, PromptAsksForTheTabUnderGoOrUnderTheBox) {
  // Set after the table was handed over, so the bar has to look at the flag when it searches, not
  // when it is bound.
  Table.PromptForTab = true;
  ShowPeerTab();
  Pick(Bar->List1, "zeta");
  Type("laser");
  QTest::mouseClick(Bar->GoButton, Qt::LeftButton);
  // The click returns while the menu is still open, so the search must wait for the menu's answer.
  // The test waits until the menu is exposed before it reads the position or sends keys.
  QMenu* menu = Bar->TabPrompt();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Open search in &Current tab");
  EXPECT_EQ(menu->actions()[1]->text(), "Open search in &New tab");
  const QPoint goCorner = Bar->GoButton->mapToGlobal(Bar->GoButton->rect().bottomLeft());
  EXPECT_LE((menu->pos() - goCorner).manhattanLength(), 2);
  EXPECT_TRUE(Searches.empty()) << "nothing opens before the answer";
  // N and C are the mnemonics marked by & in the two entries, so changing those texts can break
  // the keys.
  QTest::keyClick(menu, Qt::Key_N);
  ASSERT_EQ(Searches.size(), 1u);
  EXPECT_TRUE(Searches[0].NewTab);
  EXPECT_EQ(Searches[0].Address, "http://127.0.0.1/z?q=laser");

  PressEnter();
  menu = Bar->TabPrompt();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // Started with Enter, the menu opens under the middle of the search box instead of under Go,
  // with two pixels of tolerance in both cases.
  const QPoint boxMiddle = Bar->SearchBox->mapToGlobal(QPoint(Bar->SearchBox->width() / 2, Bar->SearchBox->height()));
  EXPECT_LE((menu->pos() - boxMiddle).manhattanLength(), 2);
  QTest::keyClick(menu, Qt::Key_C);
  ASSERT_EQ(Searches.size(), 2u);
  EXPECT_FALSE(Searches[1].NewTab);

  // Escape closes the question and opens nothing.
  PressEnter();
  menu = Bar->TabPrompt();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_EQ(Searches.size(), 2u);
}

TEST_F(SearchBar, HistoryKeepsSixteenNewestFirst) {
  ShowPeerTab();
  Pick(Bar->List1, "zeta");
  // Seventeen searches against a limit of sixteen push out "word1", which leaves "word17" in front
  // and "word2" at the end.
  for (int i = 1; i <= 17; ++i) {
    Type("word" + std::to_string(i));
    PressEnter();
  }
  std::vector<std::string> history = Bar->GetSearchHistory();
  ASSERT_EQ(history.size(), 16u);
  EXPECT_EQ(history.front(), "word17");
  EXPECT_EQ(history.back(), "word2");
  // Searching an older entry again moves it up without a copy.
  Type("WORD5");
  PressEnter();
  history = Bar->GetSearchHistory();
  // "WORD5" matches "word5" without regard to case: the old entry goes and the new spelling takes
  // the front, so the size stays 16 and nothing else is pushed out.
  EXPECT_EQ(history.size(), 16u);
  EXPECT_EQ(history.front(), "WORD5");
  EXPECT_EQ(std::count(history.begin(), history.end(), "word5"), 0);
}

TEST_F(SearchBar, KeywordsButtonAppendsTheProjectsKeywords) {
  std::string keywords;
  // Captured by reference, so assigning keywords later changes what the next click gets.
  Bar->ProjectKeywords = [&] { return keywords; };
  Type("laser");
  // Separators and blanks alone count as no keywords: the box appears and the text stays as it
  // was. With "a, b" the comma goes and the words are joined on with single blanks.
  keywords = " , ";
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Bar->KeywordsButton, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Project contains no keywords"});
  EXPECT_EQ(Bar->GetSearchText(), "laser");
  keywords = "a, b";
  QTest::mouseClick(Bar->KeywordsButton, Qt::LeftButton);
  EXPECT_EQ(Bar->SearchBox->currentText(), "laser a b");
}

TEST_F(SearchBar, DropsAppendTextAndRefuseFiles) {
  Type("start");
  QMimeData files;
  // The test program's own path is used because that file is sure to exist.
  files.setUrls({QUrl::fromLocalFile(QCoreApplication::applicationFilePath())});
  EXPECT_FALSE(DropOnBox(files));
  EXPECT_EQ(Bar->SearchBox->currentText(), "start");

  QMimeData html;
  // The tags are dropped and the line break becomes one blank, as does the blank put between the
  // old text and the dropped one. The plain text below also loses its trailing blanks.
  html.setHtml("<p>Some <b>bold</b>\r\nwords</p>");
  EXPECT_TRUE(DropOnBox(html));
  EXPECT_EQ(Bar->SearchBox->currentText(), "start Some bold words");

  QMimeData text;
  text.setText("two\r\nlines  ");
  EXPECT_TRUE(DropOnBox(text));
  EXPECT_EQ(Bar->SearchBox->currentText(), "start Some bold words two lines");
}

TEST_F(SearchBar, RightClicksOnCaptionAndLabelsAskForTheEditor) {
  QTest::mouseClick(&Pages, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseClick(Bar->Label2, Qt::RightButton);
  QTest::mouseClick(Bar->SearchLabel, Qt::RightButton);
  EXPECT_EQ(RightClicks, 3);
  QTest::mouseClick(Bar->GoButton, Qt::RightButton);
  EXPECT_EQ(RightClicks, 3);
}

// At a width of 600 the middle is 300: list 1 ends at 293, the second radio button starts at 305
// and list 2 ends at 593. Go, 25 wide, then starts at 568 and the keywords button at 539.
// QRect::right() is the last pixel inside, hence the + 1.
TEST_F(SearchBar, ControlsFollowTheLayoutRules) {
  Pages.resize(600, 80);
  QApplication::processEvents();
  const int middle = Pages.width() / 2;
  EXPECT_EQ(Bar->RadioButton1->x(), 4);
  EXPECT_EQ(Bar->List1->geometry().right() + 1, middle - 7);
  EXPECT_EQ(Bar->RadioButton2->x(), middle + 5);
  EXPECT_EQ(Bar->List2->geometry().right() + 1, Pages.width() - 7);
  EXPECT_EQ(Bar->GoButton->geometry().right(), Bar->List2->geometry().right());
  EXPECT_EQ(Bar->GoButton->width(), 25);
  EXPECT_EQ(Bar->KeywordsButton->x(), Bar->GoButton->x() - 29);
  EXPECT_EQ(Bar->SearchLabel->x(), 5);
  EXPECT_GT(Bar->SearchBox->y(), Bar->List1->geometry().bottom());
  EXPECT_EQ(Bar->GoButton->height(), Bar->SearchBox->height());
}

// In the banner area (60 pixels high, often narrower than a banner) the
// controls take a font small enough that nothing is cut or covered: each
// label before its list, the lists apart, both rows under the caption and
// inside the pane's edges, the tabs' text no higher than the caption bar.
TEST_F(SearchBar, ControlsFitTheBannerAreaAtEveryWidth) {
  for (int width : {600, 468, 330, 290, 258}) {
    Pages.resize(width, 60);
    for (int tab : {0, 1, 2, 3}) {
      Pages.SetActiveTabIndex(tab);
      QApplication::processEvents();
      SCOPED_TRACE(testing::Message() << "width " << width << " tab " << tab);
      // Below the caption and the pane's top edge, above its bottom edges.
      const int top = Pages.Layout().caption.bottom() + 2;
      // With a caption ending at y 15, for example, top is 17 and the rectangle covers rows 17 to
      // 57, which leaves the last two rows and the last two columns to the pane's edge.
      const QRect inside(0, top, width - 2, 60 - 2 - top);
      for (QWidget* control : {static_cast<QWidget*>(Bar->RadioButton1), static_cast<QWidget*>(Bar->Label1),
                               static_cast<QWidget*>(Bar->List1), static_cast<QWidget*>(Bar->RadioButton2),
                               static_cast<QWidget*>(Bar->Label2), static_cast<QWidget*>(Bar->List2),
                               static_cast<QWidget*>(Bar->SearchLabel), static_cast<QWidget*>(Bar->SearchBox),
                               static_cast<QWidget*>(Bar->KeywordsButton), static_cast<QWidget*>(Bar->GoButton)}) {
        EXPECT_TRUE(inside.contains(control->geometry())) << control->metaObject()->className() << " at "
                                                          << control->x() << "," << control->y() << " "
                                                          << control->width() << "x" << control->height();
        EXPECT_GE(QFontInfo(control->font()).pixelSize(), 7);
      }
      // Labels whole, each before what follows it on its row.
      for (QLabel* label : {Bar->Label1, Bar->Label2, Bar->SearchLabel})
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
      EXPECT_LT(Bar->Label1->geometry().right(), Bar->List1->x());
      EXPECT_LT(Bar->List1->geometry().right(), Bar->RadioButton2->x());
      EXPECT_LT(Bar->Label2->geometry().right(), Bar->List2->x());
      EXPECT_LT(Bar->SearchLabel->geometry().right(), Bar->SearchBox->x());
      EXPECT_LT(Bar->SearchBox->geometry().right(), Bar->KeywordsButton->x());
      EXPECT_LT(Bar->KeywordsButton->geometry().right(), Bar->GoButton->x());
      EXPECT_LT(Bar->List1->geometry().bottom(), Bar->SearchBox->y());
      // Each list shows at least the first letters of its engine beside its arrow.
      for (QComboBox* list : {Bar->List1, Bar->List2}) {
        // Six letters plus 16 pixels for the arrow are the least a list may shrink to; an empty
        // list needs only the 16.
        const int letters = list->fontMetrics().horizontalAdvance(list->currentText().left(6));
        EXPECT_GE(list->width(), letters + 16) << list->currentText().toStdString();
      }
      EXPECT_GE(Bar->SearchBox->width(), Bar->SearchBox->fontMetrics().horizontalAdvance("xxxxxxxx"));
      EXPECT_LE(QFontMetrics(Pages.font()).height(), Pages.Layout().caption.height());
    }
  }
}

// The font fitted at a width is the same whichever width the bar had
// before: narrowing and widening again give back the larger font.
TEST_F(SearchBar, TheFittedFontDependsOnTheWidthNotOnTheWayThere) {
  const std::vector<int> widths{600, 468, 330, 290, 258};
  // The resize takes effect through events, so they are processed before the font is read.
  auto fitted = [this](int width) {
    Pages.resize(width, 60);
    QApplication::processEvents();
    return QFontInfo(Bar->SearchBox->font()).pixelSize();
  };
  std::map<int, int> narrowing;
  for (int width : widths) narrowing[width] = fitted(width);
  // Makes sure the font really shrinks on the way down; with one constant size the comparison
  // below would prove nothing.
  EXPECT_GT(narrowing[600], narrowing[258]);
  for (auto width = widths.rbegin(); width != widths.rend(); ++width)
    EXPECT_EQ(fitted(*width), narrowing[*width]) << "width " << *width;
}

TEST_F(SearchBar, UnboundBarHasNoPagesAndGoIsOff) {
  // Unbinding removes the pages as well. Enter is then ignored without a message box, even though
  // there is text to search for.
  Bar->SetSettings(nullptr);
  EXPECT_TRUE(Pages.Tabs().isEmpty());
  EXPECT_FALSE(Bar->GoButton->isEnabled());
  Type("laser");
  PressEnter();
  EXPECT_TRUE(Searches.empty());
}

}  // namespace
