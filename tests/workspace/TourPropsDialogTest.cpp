// The tour properties dialog offscreen, typed into and clicked through
// QTest; its message boxes are answered by the scripted answerer, which
// keeps their texts.
#include "workspace/FTourProps.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "rpc/ReplicasCached.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

// Runs the real form against two small lists and checks what it refuses, stores and shows. Each
// test builds a TTourPropsForm on Tours and Folders, sets project 5 and queues a callback with
// AnswerNextModal; that callback plays the user while Execute is running. TypeAndOk makes the
// callback for the refusal and new-tour tests and records the outcome in a TTyped. TearDown
// demands an empty answer queue, so a callback that queues an answer for a message box must also
// clear it when no box came.
class TourPropsDialog : public testing::Test {
 protected:
  // Tour 3 carries tfDeleted, which leaves its name free for a new tour, as the "Old walk" case
  // expects. Folder 5 lies under folder 1, and from that the project label builds the path
  // "Work\R&&D".
  void SetUp() override {
    AddFolder(1, 0, fkTop0, "Work");
    AddFolder(5, 1, fkProject, "R&D");
    AddTour(1, "Patents", 0);
    AddTour(2, "Suppliers", 0);
    AddTour(3, "Old walk", tfDeleted);
  }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used"; }

  void AddFolder(int32_t id, int32_t parent, uint8_t kind, const char* name) {
    TEnumFolder* folder = Folders.AddNew();
    folder->Id = id;
    folder->ParentId = parent;
    folder->Kind = kind;
    folder->Name = name;
  }
  void AddTour(int32_t id, const char* name, uint32_t flags) {
    TEnumTour* tour = Tours.AddNew();
    tour->Id = id;
    tour->Name = name;
    tour->Description = std::string(name) + " description";
    tour->Flags = flags;
  }

  // The forms are locals of the tests and are built on these lists, so the lists outlive them.
  TEnumTours Tours;
  TEnumFolders2 Folders;
};

// Types the name and description (after clearing both) and clicks OK; a
// refusal's box text and the field then focused are kept.
struct TTyped {
  std::vector<std::string> Boxes;
  // Points into the form, so compare it before the form goes out of scope. It stays null when OK
  // was accepted.
  QWidget* Focused = nullptr;
};

// The callback holds seen by reference and the two texts as bare pointers, so all three must live
// until Execute returns. It answers Rejected when the form is still open after OK, which makes a
// refusal come out of Execute as false.
TModalAnswer TypeAndOk(TTyped& seen, const char* name, const char* description) {
  return [&seen, name, description](QDialog& dialog) {
    auto& form = static_cast<TTourPropsForm&>(dialog);
    for (QWidget* field : {static_cast<QWidget*>(form.editName), static_cast<QWidget*>(form.memoDesc)}) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(form.editName, name);
    // Line breaks are Return presses.
    const QStringList lines = QString::fromUtf8(description).split('\n');
    // "first\nsecond" becomes the keys of "first", one Return and the keys of "second". An empty
    // description splits into one empty line and types nothing.
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(form.memoDesc, Qt::Key_Return);
      QTest::keyClicks(form.memoDesc, lines[i]);
    }
    // A refusal opens its box inside the mouseClick below and blocks there, so the answer must be
    // queued before the click.
    AnswerNextModal([&seen](QDialog& box) {
      seen.Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return int(QMessageBox::Ok);
    });
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    // A hidden form means OK went through. The box answer queued above is then still waiting and
    // would fail the count in TearDown.
    if (!form.isVisible()) {
      ClearModalAnswers();  // no box was asked for
      return int(QDialog::Accepted);
    }
    seen.Focused = form.focusWidget();
    return int(QDialog::Rejected);
  };
}

// With both fields empty the name is the one complained about, so it is checked first. Duplicates
// are found regardless of case and after trimming: "  PATENTS " is reported as 'PATENTS' against
// the listed "Patents".
TEST_F(TourPropsDialog, EachRefusalNamesItsFieldAndFocusesIt) {
  enum TField { kName, kDesc, kNone };
  struct TCase {
    const char* Name;
    const char* Description;
    const char* Box;
    TField Focus;
  } const cases[] = {
      {"", "a walk", "Enter a tour name", kName},
      {"    ", "a walk", "Enter a tour name", kName},
      {"suppliers", "a walk", "Tour 'suppliers' already exists", kName},
      {"  PATENTS ", "a walk", "Tour 'PATENTS' already exists", kName},
      {"Lasers", "", "Enter a tour description", kDesc},
      {"Lasers", "  \n ", "Enter a tour description", kDesc},
      {"", "", "Enter a tour name", kName},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTourPropsForm form(Tours, Folders);
    form.SetProject(5);
    TTyped seen;
    AnswerNextModal(TypeAndOk(seen, c.Name, c.Description));
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(seen.Boxes, std::vector<std::string>{c.Box});
    EXPECT_EQ(seen.Focused, c.Focus == kName ? static_cast<QWidget*>(form.editName) : form.memoDesc);
  }
}

// The last case types 30 characters and keeps 25, so the name is cut rather than refused. A Return
// typed in the memo is stored as "\r\n".
TEST_F(TourPropsDialog, ANewTourTakesTheTrimmedFields) {
  struct TCase {
    const char* Name;
    const char* Description;
    std::string WantName, WantDescription;
  } const cases[] = {
      {"  Lasers ", " pulsed ones ", "Lasers", "pulsed ones"},
      {"Old walk", "a deleted tour's name is free", "Old walk", "a deleted tour's name is free"},
      {"Two lines", "first\nsecond", "Two lines", "first\r\nsecond"},
      {"abcdefghijklmnopqrstuvwxyz0123", "cut", "abcdefghijklmnopqrstuvwxy", "cut"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.WantName);
    TTourPropsForm form(Tours, Folders);
    form.SetProject(5);
    TTyped seen;
    AnswerNextModal(TypeAndOk(seen, c.Name, c.Description));
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(seen.Boxes.empty());
    EXPECT_EQ(form.Tour().Id, 0);
    EXPECT_EQ(form.Tour().Name, c.WantName);
    EXPECT_EQ(form.Tour().Description, c.WantDescription);
  }
}

TEST_F(TourPropsDialog, AnExistingTourShowsItsFieldsAndMayKeepItsOwnName) {
  TEnumTour tour;
  tour.Id = 1;
  tour.Name = "Patents";
  tour.Description = "first\r\nsecond";
  tour.CreatorId = 7;
  tour.Sites.push_back(std::make_unique<TEnumTourSite>());
  tour.Sites.back()->Url = "http://127.0.0.1/a";
  TTourPropsForm form(Tours, Folders);
  form.SetProject(5);
  form.SetTour(tour);
  EXPECT_EQ(form.editName->text(), "Patents");
  EXPECT_EQ(form.memoDesc->toPlainText(), "first\nsecond");

  std::string shownName;
  AnswerNextModal([&](QDialog&) {
    shownName = form.editName->text().toStdString();
    QTest::keyClick(form.editName, Qt::Key_End);
    QTest::keyClicks(form.editName, " ");  // the same name once trimmed
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  // The list holds tour 1 under this same name, so the duplicate check has to pass over the tour
  // being edited.
  EXPECT_TRUE(form.Execute()) << "its own name passes";
  EXPECT_EQ(form.Tour().Name, "Patents");
  EXPECT_EQ(form.Tour().Description, "first\r\nsecond");
  EXPECT_EQ(form.Tour().CreatorId, 7) << "the other fields come with the copy";
  ASSERT_EQ(form.Tour().Sites.size(), 1u);
  EXPECT_EQ(form.Tour().Sites[0]->Url, "http://127.0.0.1/a");
}

TEST_F(TourPropsDialog, LayoutLimitsAndCancel) {
  TTourPropsForm form(Tours, Folders);
  form.SetProject(5);
  EXPECT_EQ(form.HelpContext(), 30700);
  EXPECT_EQ(form.windowTitle(), "Tour Properties");
  EXPECT_EQ(form.lblProject->Caption(), "Work\\R&&D") << "an ampersand stays visible";
  EXPECT_EQ(form.editName->toolTip(), "Specify a name for this tour");
  EXPECT_EQ(form.memoDesc->toolTip(), "Specify a description for this tour");

  AnswerNextModal([&](QDialog&) {
    // Types 210 characters to run past the limit; the memo must stop at kTourDescriptionMax.
    QTest::keyClicks(form.memoDesc, QString(210, 'd'));
    EXPECT_EQ(form.memoDesc->toPlainText().size(), kTourDescriptionMax);
    EXPECT_GE(form.width(), 308);
    EXPECT_GE(form.height(), 168);
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: Cancel closed it
  });
  EXPECT_FALSE(form.Execute()) << "Cancel checks nothing";
}

}  // namespace
