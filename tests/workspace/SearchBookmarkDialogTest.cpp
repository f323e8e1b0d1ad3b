// The bookmark search dialog offscreen, driven by typed words and clicked
// buttons and outline nodes: the request it gives back, its check of the
// words (shown, the dialog kept open), "Search All" greying the options, and
// the search-text history in the user's registry file.
#include "workspace/FSearchBookmark.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/FreshRegistry.h"
#include "core/RegistryLists.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SearchOutlineProxy.h"
#include "ui/controls/CheckOutline.h"

namespace {

using Strings = std::vector<std::string>;

// Keys by which FindOutlineNode finds a node of the options outline, so the tests do not depend on
// captions or on where a node stands.
enum : int { kNodeSnippets = 14, kNodeLocalDrives = 11, kNodeNetworkDrives = 12, kNodeMyProjects = 5 };

// Starts from a default blob, so a test names just the fields it changes, and returns the saved
// string form that SetSearchData and Edit take.
std::string StoredRequest(const std::function<void(TSearchBlob&)>& change) {
  TSearchBlob blob;
  change(blob);
  std::string text;
  blob.SaveToStr(text);
  return text;
}

// The server id and user id in Client select the history list. History() builds its key from
// Client at the moment of the call, so a test can change User.Id and read another user's list.
class SearchBookmarkDialog : public FreshRegistry {
 protected:
  void SetUp() override {
    FreshRegistry::SetUp();
    // Fixed ids give the same history key to a list that a test stores beforehand and to the one
    // it reads afterwards.
    Client.ServerConfig.ServerId = TGuid{0xC0FFEE01, 0x0203, 0x0405, {6, 7, 8, 9, 10, 11, 12, 13}};
    Client.User.Id = 9;
  }
  void TearDown() override {
    // Answers are queued before their dialog opens, so one left here means that an expected dialog
    // or message box never came. Clearing it also keeps it from answering a dialog of the next
    // test.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left over";
    FreshRegistry::TearDown();
  }

  // Runs the dialog; `act` drives it once it shows and returns the result to
  // close it with (when it is still open).
  int Run(TSearchBookmarkForm& form, const std::function<int(TSearchBookmarkForm&)>& act) {
    // The answer has to be queued first, because RunModal returns only when the dialog has closed.
    // The cast holds as the next modal dialog is this form; capturing act by reference is enough,
    // since it is used before Run returns.
    AnswerNextModal([&act](QDialog& shown) { return act(static_cast<TSearchBookmarkForm&>(shown)); });
    return RunModal(&form);
  }
  Strings History() {
    Strings list;
    LoadMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(Client.ServerConfig.ServerId, Client.User.Id), list);
    return list;
  }
  static void TypeWords(TSearchBookmarkForm& form, const std::string& words) {
    QLineEdit* edit = form.cboSearchWords->lineEdit();
    // Select all and delete first, or the new words would be mixed into text already there, such
    // as a stored request's. With empty words the field is simply left cleared.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(words));
  }
  // Clicks the node's caption, then toggles it with the space bar.
  static void ToggleNode(TSearchBookmarkForm& form, int key) {
    QTreeWidget* tree = form.ovSearchOptions;
    QTreeWidgetItem* node = FindOutlineNode(*tree, key);
    ASSERT_NE(node, nullptr) << key;
    // visualItemRect is relative to the viewport, so a node scrolled out of sight would give a
    // point where the click misses it.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    // The space bar acts on the current item, so without this check a missed click would toggle
    // some other node. A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(tree->currentItem(), node);
    QTest::keyClick(tree, Qt::Key_Space);
  }
  // Clicks the box of a check box (the widget may be wider than its caption).
  static void ClickCheckBox(QCheckBox* box) {
    // Half the height serves for both coordinates, which lands in the square at the left end: a
    // box 20 pixels high is clicked at (10, 10), however wide the widget is.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  }
  static bool NodeChecked(const TSearchBookmarkForm& form, int key) {
    const TOutlineNode* node = FindOutlineNode(*form.ovSearchOptions, key);
    // A key without a node also reads as unchecked.
    return node && node->Checked();
  }

  TBrowserClient Client;
};

TEST_F(SearchBookmarkDialog, OpensOnTheDefaultsWithTheWordsFocusedAndTheHistoryListed) {
  // Stored before the form is built, so the list is there whenever the form reads it. The 9 is the
  // user id given in SetUp.
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(Client.ServerConfig.ServerId, 9),
                          {"optics", "laser beam"}));
  TSearchBookmarkForm form(Client);
  EXPECT_EQ(form.objectName(), "DataSearch");
  EXPECT_EQ(form.HelpContext(), 12200);
  EXPECT_TRUE(form.btnSearch->isDefault());
  EXPECT_EQ(form.btnSearch->text(), "&Start Search");
  Run(form, [&](TSearchBookmarkForm& shown) -> int {
    EXPECT_EQ(shown.focusWidget(), shown.cboSearchWords);
    EXPECT_EQ(shown.cboSearchWords->currentText(), "");
    EXPECT_EQ(shown.cboSearchWords->count(), 2);
    EXPECT_EQ(shown.cboSearchWords->itemText(0), "optics");
    EXPECT_TRUE(shown.rdoAllWords->isChecked());
    EXPECT_FALSE(shown.CbxSearchAll->isChecked());
    EXPECT_TRUE(shown.ovSearchOptions->isEnabled());
    // The outline is open: the nodes under its three roots can be seen.
    const TOutlineNode* drives = FindOutlineNode(*shown.ovSearchOptions, kNodeNetworkDrives);
    EXPECT_TRUE(drives && drives->parent()->isExpanded());
    EXPECT_TRUE(NodeChecked(shown, kNodeLocalDrives));
    EXPECT_FALSE(NodeChecked(shown, kNodeNetworkDrives));
    return QDialog::Rejected;
  });
}

TEST_F(SearchBookmarkDialog, TypedWordsAndClickedChoicesComeBackAsTheRequestAndTopTheHistory) {
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(Client.ServerConfig.ServerId, 9),
                          {"optics", "Laser Beam"}));
  TSearchBookmarkForm form(Client);
  // Match mode and local drives are set away from the defaults that the test above sees (all
  // words, local drives checked), so the checks below can tell a loaded request from an ignored
  // one.
  ASSERT_TRUE(form.SetSearchData(StoredRequest([](TSearchBlob& b) {
    b.SearchText = "old words";
    b.MatchMode = mmAnyWord;
    b.LocalDrives = 0;
  })));
  const int result = Run(form, [&](TSearchBookmarkForm& shown) -> int {
    EXPECT_EQ(shown.cboSearchWords->currentText(), "old words");
    EXPECT_EQ(shown.cboSearchWords->count(), 2) << "the stored request leaves the history listed";
    EXPECT_TRUE(shown.rdoAnyWord->isChecked());
    EXPECT_FALSE(NodeChecked(shown, kNodeLocalDrives));
    // Differs from the stored "Laser Beam" only in case, to show that the history treats the two
    // as one entry.
    TypeWords(shown, "laser beam");
    QTest::mouseClick(shown.rdoExactPhrase, Qt::LeftButton);
    // One toggle each: snippets go from checked to unchecked, network drives from unchecked to
    // checked.
    ToggleNode(shown, kNodeSnippets);
    ToggleNode(shown, kNodeNetworkDrives);
    ToggleNode(shown, kNodeMyProjects);
    EXPECT_FALSE(NodeChecked(shown, kNodeSnippets));
    EXPECT_TRUE(NodeChecked(shown, kNodeNetworkDrives));
    // Enter in the words starts the search (the default button).
    QTest::keyClick(shown.cboSearchWords->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(shown.isVisible());
    // Counts only for a dialog that is still open. Enter has already closed this one, so the
    // Accepted expected below can come only from the search itself.
    return QDialog::Rejected;
  });
  ASSERT_EQ(result, QDialog::Accepted);

  TSearchBlob got;
  ASSERT_TRUE(got.LoadFromStr(form.SearchData()));
  EXPECT_EQ(got, form.GetSearchBlob());
  EXPECT_EQ(got.SearchText, "laser beam");
  EXPECT_EQ(got.MatchMode, mmExactPhrase);
  EXPECT_EQ(got.SearchSnippets, 0);
  // This field and the next were not touched, so they keep the values of a default blob.
  EXPECT_EQ(got.BookmarkDescriptions, 1);
  EXPECT_EQ(got.ResourceDescriptions, 1);
  EXPECT_EQ(got.LocalDrives, 0);
  EXPECT_EQ(got.NetworkDrives, 1);
  EXPECT_EQ(got.ProjectScope, psMyProjects);
  EXPECT_EQ(got.OptionSwitch, 0);
  // The repeat moved up in its new spelling instead of coming twice.
  EXPECT_EQ(History(), (Strings{"laser beam", "optics"}));
  EXPECT_EQ(form.cboSearchWords->currentIndex(), 0);
}

TEST_F(SearchBookmarkDialog, MissingWordsAreShownAndTheDialogStaysOpen) {
  struct TCase {
    const char* Name;
    std::string Typed;
  };
  // The prompt counts as no words at all, even with two blanks before it and one after, so blanks
  // are disregarded in the comparison.
  const TCase cases[] = {
      {"nothing", ""},
      {"blanks", "   "},
      {"the prompt", kSearchWordsPrompt},
      {"the prompt in blanks", std::string("  ") + kSearchWordsPrompt + " "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSearchBookmarkForm form(Client);
    std::string shownText;
    const int result = Run(form, [&](TSearchBookmarkForm& shown) -> int {
      TypeWords(shown, c.Typed);
      // Queued from inside the running dialog, whose own answer is already used up, so this one
      // goes to the message box. The click below returns once the box is closed, when shownText is
      // filled. If no box came, TearDown would report the leftover answer.
      AnswerNextModal([&shownText](QDialog& box) {
        shownText = static_cast<QMessageBox&>(box).text().toStdString();
        return static_cast<int>(QMessageBox::Ok);
      });
      QTest::mouseClick(shown.btnSearch, Qt::LeftButton);
      EXPECT_TRUE(shown.isVisible()) << "the dialog stays open";
      // The user fixes the words and starts again.
      TypeWords(shown, "maser");
      // This click closes the dialog as accepted, so the Rejected returned next has no effect. The
      // four cases share one history, and their four searches for "maser" leave a single entry.
      QTest::mouseClick(shown.btnSearch, Qt::LeftButton);
      return QDialog::Rejected;
    });
    EXPECT_EQ(shownText, "Specify one or more search words");
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.GetSearchBlob().SearchText, "maser");
  }
  EXPECT_EQ(History(), Strings{"maser"}) << "a refused search leaves no entry";
}

TEST_F(SearchBookmarkDialog, SearchAllGreysTheOptionsOutline) {
  const QString artefacts = QString::fromUtf8(CV_TEST_ARTEFACTS_DIR);
  ASSERT_TRUE(QDir().mkpath(artefacts));
  TSearchBookmarkForm form(Client);
  Run(form, [&](TSearchBookmarkForm& shown) -> int {
    QTreeWidget* tree = shown.ovSearchOptions;
    // The Active group is named so that the expected colours do not change with the state of the
    // dialog.
    const QColor window = shown.palette().color(QPalette::Active, QPalette::Base);
    const QColor buttonFace = shown.palette().color(QPalette::Active, QPalette::Button);
    // With equal colours the pixel checks below would pass whether or not the outline turned grey.
    EXPECT_NE(window, buttonFace);
    // A point of the outline below its last node.
    const QPoint empty(tree->viewport()->width() / 2, tree->viewport()->height() - 4);
    // On a node the pixel could belong to its text or highlight instead of the background.
    EXPECT_EQ(tree->itemAt(empty), nullptr);
    // Paints the viewport anew on each call, so every check sees the current state.
    auto colourSeen = [&] { return tree->viewport()->grab().toImage().pixelColor(empty); };

    EXPECT_EQ(colourSeen(), window);
    ClickCheckBox(shown.CbxSearchAll);
    EXPECT_TRUE(shown.CbxSearchAll->isChecked());
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_EQ(colourSeen(), buttonFace);
    shown.grab().save(artefacts + "/search-dialog-all.png");
    // A click on a greyed node changes nothing.
    const QTreeWidgetItem* snippets = FindOutlineNode(*tree, kNodeSnippets);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(snippets).center());
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(NodeChecked(shown, kNodeSnippets));

    // Switches back by keyboard, where the first change was made with the mouse; both ways must
    // enable the outline again.
    QTest::keyClick(shown.CbxSearchAll, Qt::Key_Space);
    EXPECT_FALSE(shown.CbxSearchAll->isChecked());
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_EQ(colourSeen(), window);
    shown.grab().save(artefacts + "/search-dialog.png");
    // Words are needed here, as a search without them is refused and the dialog would stay open.
    TypeWords(shown, "laser");
    ClickCheckBox(shown.CbxSearchAll);
    QTest::mouseClick(shown.btnSearch, Qt::LeftButton);
    return QDialog::Rejected;
  });
  EXPECT_EQ(form.GetSearchBlob().OptionSwitch, 1);

  // A stored request with "Search All" opens greyed.
  TSearchBookmarkForm again(Client);
  ASSERT_TRUE(again.SetSearchData(form.SearchData()));
  EXPECT_TRUE(again.CbxSearchAll->isChecked());
  EXPECT_FALSE(again.ovSearchOptions->isEnabled());
  // This form is never run, so the colour is read from the outline's palette instead of painted
  // pixels.
  EXPECT_EQ(again.ovSearchOptions->palette().color(QPalette::Base),
            again.palette().color(QPalette::Active, QPalette::Button));
}

TEST_F(SearchBookmarkDialog, EditGivesTheSettingsOnlyOnStartSearch) {
  const std::string stored = StoredRequest([](TSearchBlob& b) { b.SearchText = "pulsed"; });
  std::string settings = stored;
  // Edit runs a form of its own, so the answer is queued directly instead of through Run.
  AnswerNextModal([](QDialog& shown) -> int {
    auto& form = static_cast<TSearchBookmarkForm&>(shown);
    EXPECT_EQ(form.cboSearchWords->currentText(), "pulsed");
    TypeWords(form, "changed");
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return QDialog::Accepted;  // not used: the click closed it
  });
  EXPECT_FALSE(TSearchBookmarkForm::Edit(Client, nullptr, settings));
  // Cancel must leave the caller's string as it was, although "changed" had been typed into the
  // form.
  EXPECT_EQ(settings, stored);
  EXPECT_TRUE(History().empty());

  // Damaged stored settings open on the defaults.
  settings = "not a search request";
  AnswerNextModal([](QDialog& shown) -> int {
    auto& form = static_cast<TSearchBookmarkForm&>(shown);
    EXPECT_EQ(form.cboSearchWords->currentText(), "");
    EXPECT_TRUE(form.rdoAllWords->isChecked());
    TypeWords(form, "Pulsed");
    QTest::mouseClick(form.btnSearch, Qt::LeftButton);
    return QDialog::Rejected;
  });
  ASSERT_TRUE(TSearchBookmarkForm::Edit(Client, nullptr, settings));
  // The damaged string has been replaced by a request that loads again.
  TSearchBlob got;
  ASSERT_TRUE(got.LoadFromStr(settings));
  EXPECT_EQ(got.SearchText, "Pulsed");
  EXPECT_EQ(History(), Strings{"Pulsed"});
  // Another user's history is apart.
  Client.User.Id = 10;
  EXPECT_TRUE(History().empty());
}

}  // namespace
