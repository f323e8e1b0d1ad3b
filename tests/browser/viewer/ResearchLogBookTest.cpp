// The research logbook: the template for an empty text, editing, and what
// Apply sends.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "analysis/ResearchStats.h"
#include "browser/viewer/ResearchLogBook.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumProject.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/ORichText.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

namespace {

struct LogBookWorld {
  TEnumProject Project;
  TResearchLogBook LogBook;
  std::vector<std::pair<int32_t, std::string>> Sent;
  LogBookWorld() {
    ClearModalAnswers();
    Project.Id = 42;
    Project.Name = "Gears";
    Project.ProjectGuid.D1 = 0x42;  // as the server stamps every project it holds
    LogBook.Project = [this] { return &Project; };
    LogBook.SendProjectUpdate = [this](int32_t id, const std::string& record) {
      Sent.emplace_back(id, record);
      return true;
    };
  }
  // The logbook text of a sent record.
  static std::string SentText(const std::string& record) {
    TEnumProject read;
    EXPECT_TRUE(LoadBlockFromStr(record, TEnumProject::Tag, [&read](TStream& s, uint16_t v) { read.ReadFromStream(s, v); }));
    return read.Text2;
  }
};

TEST(ResearchLogBook, AnEmptyLogbookShowsTheTemplateAndUntouchedSendsNothing) {
  LogBookWorld world;
  world.LogBook.Load(world.Project.Text2);
  const QString shown = world.LogBook.Editor().toPlainText();
  EXPECT_TRUE(shown.startsWith("Research Logbook")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Project Objectives") && shown.contains("Project Status"));
  EXPECT_TRUE(world.LogBook.Editor().isReadOnly());
  EXPECT_FALSE(world.LogBook.ApplyButton().isVisibleTo(&world.LogBook));

  world.LogBook.Edit();
  EXPECT_TRUE(world.LogBook.Editing());
  EXPECT_FALSE(world.LogBook.Editor().isReadOnly());
  EXPECT_TRUE(world.LogBook.ApplyButton().isVisibleTo(&world.LogBook));
  EXPECT_FALSE(world.LogBook.EditButton().isVisibleTo(&world.LogBook));
  world.LogBook.Apply();
  EXPECT_TRUE(world.Sent.empty());
  EXPECT_FALSE(world.LogBook.Editing());
  EXPECT_TRUE(world.LogBook.Editor().isReadOnly());
}

TEST(ResearchLogBook, AnotherWritersUnchangedTextSendsNothing) {
  LogBookWorld world;
  // The same text as another program writes it: other header, other groups.
  world.Project.Text2 = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 Notes on "
                        "{\\b gears}\\par}";
  world.LogBook.Load(world.Project.Text2);
  world.LogBook.Edit();
  world.LogBook.Apply();
  EXPECT_TRUE(world.Sent.empty());
}

TEST(ResearchLogBook, AChangeIsSentWithTheProjectRecord) {
  LogBookWorld world;
  world.Project.Text2 = RtfDocument(RtfFormat("%st", {std::string("Day one")}));
  world.LogBook.Load(world.Project.Text2);
  world.LogBook.Edit();
  world.LogBook.Editor().moveCursor(QTextCursor::End);
  QTest::keyClicks(&world.LogBook.Editor(), " and two");
  world.LogBook.Apply();
  ASSERT_EQ(world.Sent.size(), 1u);
  EXPECT_EQ(world.Sent[0].first, 42);
  const std::string text = LogBookWorld::SentText(world.Sent[0].second);
  EXPECT_EQ(text, world.LogBook.Editor().RichText().toStdString());
  EXPECT_EQ(world.Project.Text2, text) << "the open record holds the new text";
  EXPECT_NE(text.find("and two"), std::string::npos);
}

TEST(ResearchLogBook, CancelPutsTheTextBackAndEndEditAsksFirst) {
  LogBookWorld world;
  world.LogBook.Load(RtfDocument(RtfFormat("%st", {std::string("Kept")})));
  world.LogBook.Edit();
  world.LogBook.Editor().selectAll();
  QTest::keyClicks(&world.LogBook.Editor(), "Lost");
  world.LogBook.Cancel();
  EXPECT_EQ(world.LogBook.Editor().toPlainText().trimmed(), "Kept");

  world.LogBook.EndEdit();  // not editing: asks nothing
  std::string asked;
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    world.LogBook.Edit();
    world.LogBook.Editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&world.LogBook.Editor(), "!");
    AnswerNextModal([&asked, answer](QDialog& form) {
      asked = qobject_cast<QMessageBox*>(&form)->text().toStdString();
      return answer;
    });
    world.LogBook.EndEdit();
    EXPECT_FALSE(world.LogBook.Editing());
  }
  EXPECT_EQ(asked, "Research Logbook is in edit mode - save changes?");
  ASSERT_EQ(world.Sent.size(), 1u) << "No cancelled, Yes applied";
  EXPECT_NE(LogBookWorld::SentText(world.Sent[0].second).find("Kept!"), std::string::npos);
}

// A project closed because its connection was lost still asks the question;
// a Yes cannot reach any server, whether the send finds no session, the
// record went with the session's lists or was emptied before the answer: the
// user is told instead of the text going without a word.
TEST(ResearchLogBook, ASaveThatReachesNoServerIsTold) {
  enum class TMove { SendFindsNoSession, RecordWent, RecordEmptied };
  for (const TMove move : {TMove::SendFindsNoSession, TMove::RecordWent, TMove::RecordEmptied}) {
    SCOPED_TRACE(int(move));
    LogBookWorld world;
    world.LogBook.SendProjectUpdate = [](int32_t, const std::string&) { return false; };
    world.LogBook.TellNotSaved = [] {
      TellConnectionLost();
      return true;
    };
    world.Project.Text2 = RtfDocument(RtfFormat("%st", {std::string("Kept")}));
    world.LogBook.Load(world.Project.Text2);
    world.LogBook.Edit();
    world.LogBook.Editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&world.LogBook.Editor(), "!");
    std::vector<std::string> asked;
    AnswerNextModal([&](QDialog& form) {
      asked.push_back(qobject_cast<QMessageBox*>(&form)->text().toStdString());
      if (move == TMove::RecordWent) world.LogBook.Project = [] { return nullptr; };
      if (move == TMove::RecordEmptied) world.Project.ProjectGuid = TGuid();
      return int(QMessageBox::Yes);
    });
    AnswerNextModal([&asked](QDialog& form) {
      asked.push_back(qobject_cast<QMessageBox*>(&form)->text().toStdString());
      return int(QMessageBox::Ok);
    });
    world.LogBook.EndEdit();
    EXPECT_EQ(asked, (std::vector<std::string>{"Research Logbook is in edit mode - save changes?",
                                               "The connection was lost"}));
    EXPECT_FALSE(world.LogBook.Editing());
    // The record still holds what the server holds: a reload (or the
    // project's properties sent later) shows no unsent text as stored.
    world.LogBook.Load(world.Project.Text2);
    EXPECT_EQ(world.LogBook.Editor().toPlainText().trimmed(), "Kept");
  }
}

// Apply clicked while the connection is gone: the same, through the button.
TEST(ResearchLogBook, AnApplyThatCannotBeSentLeavesTheRecordAsStored) {
  LogBookWorld world;
  world.Project.Text2 = RtfDocument(RtfFormat("%st", {std::string("Kept")}));
  const std::string stored = world.Project.Text2;
  world.LogBook.SendProjectUpdate = [](int32_t, const std::string&) { return false; };
  int told = 0;
  world.LogBook.TellNotSaved = [&told] { return ++told, true; };
  world.LogBook.Load(world.Project.Text2);
  QTest::mouseClick(&world.LogBook.EditButton(), Qt::LeftButton);
  world.LogBook.Editor().moveCursor(QTextCursor::End);
  QTest::keyClicks(&world.LogBook.Editor(), " unsent");
  QTest::mouseClick(&world.LogBook.ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(world.Project.Text2, stored);
}

// The client's record of a project just opened is empty until the server
// answers: applying then would send a record without the project's name and
// properties. Nothing is sent and the user is told to apply again; the edit
// stays until the record came, and a switch away gives it up, saying so.
TEST(ResearchLogBook, ARecordNotComeYetIsNotSent) {
  LogBookWorld world;
  // What the client holds before the answer: the id alone.
  world.Project.Name.clear();
  world.Project.ProjectGuid = TGuid();
  world.LogBook.Load(world.Project.Text2);
  QTest::mouseClick(&world.LogBook.EditButton(), Qt::LeftButton);
  world.LogBook.Editor().moveCursor(QTextCursor::End);
  QTest::keyClicks(&world.LogBook.Editor(), "Early note");
  std::vector<std::string> told;
  const auto answerBox = [&told](int result) {
    AnswerNextModal([&told, result](QDialog& form) {
      told.push_back(qobject_cast<QMessageBox*>(&form)->text().toStdString());
      return result;
    });
  };
  answerBox(QMessageBox::Ok);
  QTest::mouseClick(&world.LogBook.ApplyButton(), Qt::LeftButton);
  EXPECT_TRUE(world.Sent.empty());
  EXPECT_TRUE(world.LogBook.Editing()) << "the text is not lost";
  EXPECT_EQ(told, std::vector<std::string>{
                      "The project's details have not arrived from the server yet: click Apply again in a moment."});

  // The record comes; the same Apply sends it with the project's name.
  world.Project.Name = "Gears";
  world.Project.ProjectGuid.D1 = 0x42;
  QTest::mouseClick(&world.LogBook.ApplyButton(), Qt::LeftButton);
  ASSERT_EQ(world.Sent.size(), 1u);
  EXPECT_NE(LogBookWorld::SentText(world.Sent[0].second).find("Early note"), std::string::npos);
  EXPECT_FALSE(world.LogBook.Editing());

  // A switch away while the record has not come ends the edit unsent.
  world.Project.ProjectGuid = TGuid();
  told.clear();
  world.LogBook.Edit();
  QTest::keyClicks(&world.LogBook.Editor(), "!");
  answerBox(QMessageBox::Yes);
  answerBox(QMessageBox::Ok);
  world.LogBook.EndEdit();
  EXPECT_FALSE(world.LogBook.Editing());
  EXPECT_EQ(world.Sent.size(), 1u);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Research Logbook is in edit mode - save changes?",
                      "The Research Logbook was not saved: the project's details had not arrived from the server."}));
}

}  // namespace
