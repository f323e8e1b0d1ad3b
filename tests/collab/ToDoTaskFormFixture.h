// What the task editor's tests share: a logged-on client without a server
// whose packets stay in memory, its lists filled by hand (project "P" of
// work projects, workgroup "Lab" of bob and Carol, Administration of Ann,
// the guest account template), and the editor run modally with its error
// and information boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collab/FToDoTask.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/PacketCapturingClient.h"

namespace todotest {

constexpr int32_t kProject = 500, kPersonalProject = 501;
constexpr int32_t kAnn = 2, kBob = 3, kCarol = 4, kDan = 5, kGuest = 6;
// A fixed now: 14 December 2026 12:00 UTC.
constexpr double kNow = 46370.5;
constexpr double kHour = 1.0 / 24;

class TToDoEditorFixture : public testing::Test {
 protected:
  TToDoEditorFixture() {
    SetMainHub(&Hub);
    Client.User.Id = kBob;
    Client.ServerInfo.FormatVersion = 120;
    Client.ServerInfo.Build = TToDoTaskForm::kRepeatProtocol;
    Client.Groups.Merge({kAdministrationGroup, "Administration", 0, ""});
    Lab = Client.Groups.GetItem(Client.Groups.Merge({0, "Lab", 0, ""}))->Id;
    Empty = Client.Groups.GetItem(Client.Groups.Merge({0, "Nobody", 0, ""}))->Id;
    User(kAnn, "Ann Admin");
    User(kBob, "Bob Brown");
    User(kCarol, "Carol Cole");
    User(kDan, "Dan Dorm");
    User(kGuest, "Guest Template", ufGuest);
    Member(kAnn, {kAdministrationGroup});
    Member(kBob, {Lab});
    Member(kCarol, {Lab});
    Folder(1, 0, fkTop0, 0, "Projects");
    Folder(kProject, 1, fkProject, 0, "P");
    Folder(kPersonalProject, 1, fkProject, 0x04, "Mine");
    for (int32_t project : {kProject, kPersonalProject})
      for (int32_t principal : {kBob, kDan, kGuest, Lab, Empty})
        Client.Permissions.Merge({principal, project, pcProjectAccess, prView});
  }
  ~TToDoEditorFixture() override {
    ClearModalAnswers();
    SetMainHub(nullptr);
  }

  void User(int32_t id, const std::string& fullName, uint16_t flags = 0) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = "u" + std::to_string(id);
    user->FullName = fullName;
    user->Flags = flags;
    user->LastModified = ++fModified;
    Client.Users.Merge(std::move(user));
  }
  void Member(int32_t user, const std::vector<int32_t>& groups) {
    TMemoryStream s;
    for (int32_t group : groups) WriteI32(s, group);
    Client.Memberships.Merge({user, s.TakeData()});
  }
  void Folder(int32_t id, int32_t parent, uint8_t kind, uint8_t flags, const std::string& name) {
    auto folder = std::make_unique<TEnumFolder>();
    folder->Id = id;
    folder->ParentId = parent;
    folder->Kind = kind;
    folder->Flags = flags;
    folder->Name = name;
    folder->Modified = ++fModified;
    Client.Folders.Merge(std::move(folder));
  }

  // The tasks sent with TodoUpdate, each with the project it was sent for.
  struct TSent {
    int32_t ProjectId = 0;
    TToDoListItem Task;
  };
  std::vector<TSent> SentTasks() {
    std::vector<TSent> out;
    for (auto& packet : Client.Sent) {
      if (packet->Function() != opTodoUpdate) continue;
      TSent sent;
      sent.ProjectId = packet->GetI32();
      EXPECT_TRUE(LoadBlockFromStr(packet->GetStr(), TToDoListItem::Tag,
                                   [&](TStream& s, uint16_t v) { sent.Task.ReadFromStream(s, v); }));
      out.push_back(sent);
    }
    return out;
  }

  // What a modal run of the editor showed.
  struct TRun {
    std::vector<std::string> Boxes;  // texts of the boxes it raised
    bool Closed = false;             // OK took it
    std::string Title;
  };
  // Queues the answer that fills the open editor, presses OK with the mouse
  // and records any box; the editor is then cancelled when still open.
  void AnswerEditor(TRun& run, const std::function<void(TToDoTaskForm&)>& fill) {
    AnswerNextModal([&run, fill](QDialog& dialog) {
      auto& form = static_cast<TToDoTaskForm&>(dialog);
      run.Title = form.windowTitle().toStdString();
      if (fill) fill(form);
      AnswerNextModal([&run](QDialog& box) {
        run.Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return static_cast<int>(QMessageBox::Ok);
      });
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      run.Closed = !dialog.isVisible();
      if (run.Boxes.empty()) ClearModalAnswers();
      return static_cast<int>(QDialog::Rejected);
    });
  }
  TRun AddTask(const std::function<void(TToDoTaskForm&)>& fill, int32_t project = kProject,
               const std::string& description = "") {
    TRun run;
    AnswerEditor(run, fill);
    AddToDoTask(Client, project, "http://127.0.0.1/page", true, description, 0, [] { return kNow; });
    return run;
  }
  TRun EditTask(const TToDoListItem& task, const std::function<void(TToDoTaskForm&)>& fill) {
    TRun run;
    AnswerEditor(run, fill);
    EditToDoTask(Client, task, [] { return kNow; });
    return run;
  }

  // A task of P given by Ann to bob, due tomorrow, flagged overdue when late.
  static TToDoListItem StoredTask() {
    TToDoListItem task;
    task.Id = 77;
    task.ProjectId = kProject;
    task.Description = "Check the figures";
    task.Assignor = kAnn;
    task.Assignee = kBob;
    task.Priority = 1;
    task.Status = tsPending;
    task.LateAction = 1;
    task.Due = kNow + 1;
    task.Created = kNow - 2;
    task.LastModified = kNow - 1;
    task.LinkedUrl = "http://127.0.0.1/a";
    task.Linked = 1;
    return task;
  }

  static std::vector<std::string> Items(const QComboBox& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.count(); ++i) out.push_back(combo.itemText(i).toStdString());
    return out;
  }
  // Chooses a list's row with the arrow keys, as a user would.
  static void Choose(QComboBox* list, int index) {
    list->setFocus();
    while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index) QTest::keyClick(list, Qt::Key_Up);
  }
  static void Type(QWidget* widget, const char* text) {
    widget->setFocus();
    QTest::keyClicks(widget, text);
  }
  // The pickers set to a UTC time (shown in local time).
  static void PickFinish(TToDoTaskForm& form, double utc) {
    const TDateFields local = DecodeDateTime(UTCToLocal(utc));
    form.datePickCompletion->setDate(QDate(local.Year, local.Month, local.Day));
    form.timePickCompletion->setTime(QTime(local.Hour, local.Minute));
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TPacketCapturingClient Client;
  int32_t Lab = 0, Empty = 0;

 private:
  double fModified = 0;
};

}  // namespace todotest
