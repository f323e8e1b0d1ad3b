// "My To-Do Tasks" on the offscreen platform.
//
// todo_list_open: from the window's making (what "To-&Do Tasks..." does)
// until both views are filled and the counts are shown, the client holding
// 10,000 tasks in 200 projects (50 in the current one). Best of five. Peer:
// two bare QTreeWidgets made, filled with the same rows and columns (texts
// made beforehand) and shown. Goal: at most 300 ms and a ratio of at most 3;
// stall= the longest the GUI thread stood still meanwhile. A stand-in main
// window is on screen first, as the program's is when the command is chosen.
//
// todo_gui_stall: the longest the GUI thread stood still (the stall watch)
// while a second client adds 500 tasks
// for the user, through the project server in this process over loopback,
// with the list open, until both views show them; and while 200 sticky
// notes are made at logon: a user given 200 sticky tasks logs on, the task
// replica of his client loads them and the window's sticky manager makes
// and shows a note for each, as the download comes and, in the other order
// a logon may bring, switched on once the list is held. Peer: the goal of
// one frame, 16 ms; ours is the longest of the stand-stills, each named in
// the line.
//
// "BENCH <name> ours=<ms> peer=<ms> ratio=<ours/peer> stall=<ms> ...".
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "collab/FSticky.h"
#include "collab/FToDoList.h"
#include "collab/StickyManager.h"
#include "collab/ToDoRVProxy.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "core/records/ToDoListItem.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ReportView.h"

namespace {

const int kTasks = benchsmoke::Pick(10000, 400), kProjects = benchsmoke::Pick(200, 20),
          kAdded = benchsmoke::Pick(500, 25), kStickies = benchsmoke::Pick(200, 10);
constexpr int kUsers = 20, kFirstProject = 100;
constexpr double kOpenGoalMs = 300, kStallGoalMs = benchtiming::kFrameMs;
const char* const kWords[] = {"Check", "figures", "Draft", "claims", "Review", "optics", "Order", "lenses"};

int Fail(const char* name, const char* why) {
  std::printf("BENCH %s ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", name, why);
  return 1;
}

// Both views hold their rows, laid out, and the counts are shown.
bool ListReady(const TToDoListForm& form, int currentRows, int allRows) {
  const TToDoListRVProxy* current = form.CurrentProjectView();
  const TProjToDoRVProxy* all = form.AllProjectsView();
  // Every task of the client is an item of both models; the filter decides the rows.
  return current && all && !current->Model().Busy() && !all->Model().Busy() && !form.lblPending->text().isEmpty() &&
         static_cast<int>(current->Model().Enumerate().size()) == currentRows &&
         static_cast<int>(all->Model().Enumerate().size()) == allRows;
}

void FillOfflineClient(TBrowserClient& client) {
  client.User.Id = 1;
  for (int32_t id = 1; id <= kUsers; ++id) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = "user" + std::to_string(id);
    user->FullName = "User Number " + std::to_string(id);
    user->LastModified = id;
    client.Users.Merge(std::move(user));
  }
  auto folder = [&client](int32_t id, int32_t parent, uint8_t kind, const std::string& name) {
    auto node = std::make_unique<TEnumFolder>();
    node->Id = id;
    node->ParentId = parent;
    node->Kind = kind;
    node->Name = name;
    node->Modified = id;
    client.Folders.Merge(std::move(node));
  };
  folder(1, 0, fkTop0, "Projects");
  for (int i = 0; i < kProjects; ++i) folder(kFirstProject + i, 1, fkProject, "Project " + std::to_string(i));
  // The user gives every task, half of them to himself.
  for (int32_t id = 1; id <= kTasks; ++id) {
    auto task = std::make_unique<TToDoListItem>();
    task->Id = id;
    task->ProjectId = kFirstProject + id % kProjects;
    task->Assignor = 1;
    task->Assignee = id % 2 == 0 ? 1 : 2 + id % (kUsers - 1);
    task->Description = std::string(kWords[id % 8]) + " " + kWords[(id / 8) % 8] + " " + std::to_string(id);
    task->Priority = id % 3;
    task->Status = tsPending;
    task->Created = 46000 + id / 100.0;
    task->LastModified = task->Created;
    client.Tasks.Merge(std::move(task));
  }
  client.CurrentProjectId = kFirstProject;
}

// The peer: the same rows and columns in bare tree widgets, texts made beforehand.
double PeerOpenMs(const TToDoListForm& model) {
  struct TRows {
    int Columns = 0;
    std::vector<QStringList> Rows;
  };
  auto rowsOf = [](const TToDoRVProxy& view, int columns) {
    TRows rows;
    rows.Columns = columns;
    for (const void* rec : view.Model().Enumerate()) {
      QStringList texts;
      for (int field = 1; field <= columns; ++field) texts << QString::fromStdString(view.FieldText(rec, field));
      rows.Rows.push_back(texts);
    }
    return rows;
  };
  const TRows current = rowsOf(*model.CurrentProjectView(), 11), all = rowsOf(*model.AllProjectsView(), 7);
  return benchtiming::BestMs(5, [&](int) {
    QWidget window;
    window.resize(720, 360);
    std::vector<QTreeWidget*> trees;
    for (const TRows* rows : {&current, &all}) {
      auto* tree = new QTreeWidget(&window);
      tree->setColumnCount(rows->Columns);
      QList<QTreeWidgetItem*> items;
      items.reserve(static_cast<int>(rows->Rows.size()));
      for (const QStringList& texts : rows->Rows) items << new QTreeWidgetItem(texts);
      tree->addTopLevelItems(items);
      tree->resize(720, 300);
      trees.push_back(tree);
    }
    window.show();
    QCoreApplication::processEvents();
  });
}

int ListOpen() {
  const char* name = "todo_list_open";
  TBrowserClient client;
  FillOfflineClient(client);
  const int currentRows = kTasks / kProjects, allRows = kTasks;
  double best = 1e30, stall = 0;
  std::string counts;
  std::unique_ptr<TToDoListForm> form;
  // The main window the command belongs to is on screen first, as in the
  // program: the process's first window loads the font database and the
  // first paint's machinery, a cost of the program's start, not of the list.
  QWidget mainWindow;
  mainWindow.resize(1000, 700);
  new QLabel(QStringLiteral("Corvallumen Browser"), &mainWindow);
  mainWindow.show();
  benchtiming::PumpUntil([&] { return mainWindow.windowHandle() && mainWindow.windowHandle()->isExposed(); }, 5);
  QCoreApplication::processEvents();
  benchtiming::TStallWatch watch;
  for (int run = 0; run < benchsmoke::Rounds(5); ++run) {
    form.reset();
    QCoreApplication::processEvents();
    watch.Start();
    const auto start = std::chrono::steady_clock::now();
    form = std::make_unique<TToDoListForm>(client);
    form->show();
    if (!benchtiming::PumpUntil([&] { return ListReady(*form, currentRows, allRows); }, 30)) {
      std::fprintf(stderr, "rows: current %zu, all %zu\n",
                   form->CurrentProjectView() ? form->CurrentProjectView()->Model().Enumerate().size() : 0,
                   form->AllProjectsView()->Model().Enumerate().size());
      return Fail(name, "the views were not filled");
    }
    QCoreApplication::processEvents();  // painted, as the peer is
    best = std::min(best, benchtiming::Seconds(start) * 1000);
    watch.Stop();
    stall = std::max(stall, watch.Longest);
    counts = form->lblPending->text().toStdString();
  }
  const double peer = PeerOpenMs(*form);
  std::printf("BENCH %s ours=%.1f peer=%.1f ratio=%.2f %s goal_ms=%.0f tasks=%d projects=%d counts=\"%s\"\n", name,
              best, peer, best / peer, benchtiming::Stall(stall).c_str(), kOpenGoalMs, kTasks, kProjects, counts.c_str());
  return 0;
}

// The longest stand-stills while a user logs on who has been given
// kStickies sticky tasks and nothing else, from the start until every note
// shows, in the two orders a logon may bring: the notes on while the task
// download comes, and the notes switched on by the user record that comes
// after it (the window had them off for the last user), all tasks held.
// -1 where the notes did not come.
struct TLogonStalls {
  double Arriving = -1;
  double SwitchedOn = -1;
};

TLogonStalls StickyNotesAtLogon(const std::string& address, testsupport::TLiveClient& giver, int32_t project) {
  TLogonStalls stalls;
  testsupport::TLiveClient arriving;
  if (!giver.NewAccount("carol", "pw") || !arriving.ConnectAndLogon(address, "carol", "pw") ||
      !giver.Grant(arriving.UserId, project, pcProjectAccess, prView))
    return stalls;
  for (int i = 0; i < kStickies; ++i) {
    TToDoListItem task;
    task.Assignor = giver.UserId;
    task.Assignee = arriving.UserId;
    task.Description = "Sticky task " + std::to_string(i) + ": " + kWords[i % 8] + " the " + kWords[(i + 3) % 8];
    task.Priority = i % 3;
    task.Status = tsPending;
    task.Flags = tfSticky | tfCreated;
    task.Created = 46000 + i / 100.0;
    giver.Api.TodoUpdate(project, RecordText(task));
  }
  if (!giver.Sync()) return stalls;

  arriving.Api.User.Id = arriving.UserId;
  arriving.Api.CurrentProjectId = project;
  SetMainHub(&arriving.Hub());
  arriving.Api.Folders.SetActive(true);
  arriving.Api.Users.SetActive(true);
  if (benchtiming::PumpUntil([&] { return arriving.Api.Folders.FindById(project) != nullptr; }, 30)) {
    // The main window the notes belong to, and its sticky manager as the
    // window makes it before the logon.
    QWidget window;
    window.resize(1000, 700);
    window.show();
    TStickyManager notes(arriving.Api, &window);
    notes.PlaySound = [](const char*) { return true; };
    notes.SetStartPos(window.mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    const auto longestUntilShown = [&notes](const std::function<void()>& start) -> double {
      benchtiming::TStallWatch watch;
      watch.Start();
      start();
      const bool shown = benchtiming::PumpUntil(
          [&] {
            if (static_cast<int>(notes.Notes().size()) != kStickies) return false;
            for (const TStickyForm* note : notes.Notes())
              if (!note->isVisible()) return false;
            return true;
          },
          60);
      watch.Stop();
      return shown ? watch.Longest : -1;
    };
    stalls.Arriving = longestUntilShown([&] { arriving.Api.Tasks.SetUser(arriving.UserId); });
    // Off as the last user left them; the notes that went, and the seen marks
    // their going sent, are done with before the logon.
    notes.SetEnabled(false);
    if (arriving.Sync()) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      stalls.SwitchedOn = longestUntilShown([&] { notes.SetEnabled(true); });
    }
  }
  SetMainHub(nullptr);
  return stalls;
}

int GuiStall() {
  const char* name = "todo_gui_stall";
  int port = 0;
  if (!testsupport::PrepareServer("bench-todo", port)) return Fail(name, "no data folder");
  TBrowserServer server;
  if (!testsupport::StartServer(server)) return Fail(name, "the server did not start");
  const std::string address = "127.0.0.1:" + std::to_string(port);
  testsupport::TLiveClient adder;
  if (!adder.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail(name, "no administrator");
  const int32_t project = adder.NewProject("Tasks");
  if (project <= 0) return Fail(name, "no project");

  testsupport::TLiveClient user;
  if (!user.ConnectAndLogon(address, "admin", "secret")) return Fail(name, "no logon");
  user.Api.User.Id = user.UserId;
  user.Api.CurrentProjectId = project;
  SetMainHub(&user.Hub());
  user.Api.Folders.SetActive(true);
  user.Api.Tasks.SetUser(user.UserId);
  if (!benchtiming::PumpUntil([&] { return user.Api.Folders.FindById(project) != nullptr; }, 30))
    return Fail(name, "the folder tree did not come");
  double listStall = 0;
  {
    TToDoListForm form(user.Api);
    form.show();
    if (!benchtiming::PumpUntil([&] { return ListReady(form, 0, 0); }, 30)) return Fail(name, "the list did not open");
    benchtiming::TStallWatch watch;
    watch.Start();
    // The other client's requests go out a few at a time, as from another program.
    int sent = 0;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
      for (int i = 0; i < 25 && sent < kAdded; ++i, ++sent) {
        TToDoListItem task;
        task.Assignor = adder.UserId;
        task.Assignee = user.UserId;
        task.Description = "Added task " + std::to_string(sent);
        task.Status = tsPending;
        adder.Api.TodoUpdate(project, RecordText(task));
      }
      if (sent == kAdded) sender.stop();
    });
    sender.start(0);
    const bool shown = benchtiming::PumpUntil([&] { return ListReady(form, kAdded, kAdded); }, 60);
    watch.Stop();
    if (!shown) return Fail(name, "the added tasks were not shown");
    listStall = watch.Longest;
  }
  SetMainHub(nullptr);
  const TLogonStalls notes = StickyNotesAtLogon(address, adder, project);
  if (notes.Arriving < 0 || notes.SwitchedOn < 0) return Fail(name, "the sticky notes did not show at logon");
  const double stall = std::max({listStall, notes.Arriving, notes.SwitchedOn});
  std::printf(
      "BENCH %s ours=%.1f peer=%.0f ratio=%.2f %s list_added_ms=%.1f added=%d sticky_logon_ms=%.1f "
      "sticky_switched_on_ms=%.1f notes=%d\n",
      name, stall, kStallGoalMs, stall / kStallGoalMs, benchtiming::Stall(stall).c_str(), listStall, kAdded,
      notes.Arriving, notes.SwitchedOn, kStickies);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);
  const int open = ListOpen();
  SetMainHub(nullptr);
  const int stall = GuiStall();
  return open != 0 ? open : stall;
}
