// How long the GUI thread's loop stalls while a project chat of 5,000 lines
// loads into the collaboration window: the lines are sent by one user to
// another in the project room, so the server stores them with the project;
// then, with the collaboration window on screen (the program makes it at
// the logon), the second user's client opens the project, the window follows
// it and shows the project room, and the watch runs until the room's view
// shows every line. The stall watch measures the longest gap of
// the loop. The chat loads twice: the first opening downloads it from the
// server, the next one shows it from the client's cache while the server
// confirms it. The goal is no stall above one frame, 16 ms: "ours" is the
// longest gap in ms, "peer" the 16 ms goal, and ratio = peer / ours (above
// 1: within the goal); stall= the same gap.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "FirstAndCachedLoads.h"
#include "collab/FUserCollab.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommand.h"
#include "rpc/CacheCloser.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

constexpr double kGoalMs = benchtiming::kFrameMs;
const int kLines = benchsmoke::Pick(5000, 100);
// Lines sent between two round trips, so the sender never floods its connection.
const int kLinesPerTrip = benchsmoke::Pick(250, 50);

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_collab_gui_stall_chat: %s\n", why.c_str());
  return 1;
}

std::string LineText(int i) {
  return "line " + std::to_string(i) + ": the figures for the second chapter are in the shared folder now";
}

// The writer's lines to the reader's session (and its own), in the project
// room, as the window's Sen&d sends them; true once the project's stored
// chat holds them all.
bool StoreChat(testsupport::TLiveClient& writer, int32_t project, uint32_t readerSession) {
  TUserCommandChats2* chats = nullptr;
  writer.Api.Chats.Acquire(project, chats);
  if (!chats) return false;
  TUserChat chat;
  chat.ChatKind = TUserCollabForm::kProjectRoom;
  TUserCommandBlob command;
  command.Kind = 1;  // a chat line
  command.SenderSession = writer.Api.SessionHandle;
  command.ProjectId = static_cast<uint32_t>(project);
  command.SetRecipientList({static_cast<int32_t>(readerSession), static_cast<int32_t>(writer.Api.SessionHandle)});
  bool ok = true;
  for (int i = 0; i < kLines && ok; ++i) {
    chat.ChatText = LineText(i);
    command.Payload = RecordText(chat);
    writer.Api.UserCommandSend(RecordText(command));
    if ((i + 1) % kLinesPerTrip == 0) ok = writer.Sync();
  }
  ok = ok && benchtiming::PumpUntil([&] { return chats->Count() == kLines; }, 120);
  writer.Api.Chats.Release(chats);
  return ok;
}

struct TLoad {
  double StallMs = 0, TotalMs = 0;
  int Blocks = 0;
  std::string Why;
};

// The reader logs on with the collaboration window shown, opens the project
// and the window shows the project room; watched from the opening until the
// room's view ends with the last line and holds them all.
bool MeasureLoad(const std::string& address, int32_t project, TLoad& out) {
  testsupport::TLiveClient reader;
  if (!reader.ConnectAndLogon(address, "reader", "pw")) {
    out.Why = "the reader cannot log on";
    return false;
  }
  SetMainHub(&reader.Hub());
  reader.Api.User.Id = reader.UserId;
  reader.Api.Users.SetActive(true);
  reader.Api.Connections.SetActive(true);
  reader.Api.Folders.SetActive(true);
  // The collaboration window is on screen before the project opens, as in
  // the program, which makes it at the logon: making it and its first
  // showing are the start-up's, not the chat's.
  auto form = std::make_unique<TUserCollabForm>(reader.Api, TUserCollabForm::TPorts{});
  form->PlaySound = [](const char*) {};
  form->resize(900, 600);
  form->show();
  benchtiming::RunLoopUntil([] { return false; }, 200);
  const QString last = QString::fromStdString(LineText(kLines - 1));
  benchtiming::TStallWatch watch;
  QElapsedTimer clock;
  clock.start();
  watch.Start();
  // The project opens as the main window opens it: the client's current
  // project, its record, then the change announced.
  reader.Api.OpenProject(project, 0x02);
  reader.Api.CurrentProjectId = project;
  TEnumProject* record = nullptr;
  reader.Api.Projects.Acquire(project, record);
  if (!reader.Sync() || !benchtiming::PumpUntil([&] { return record && record->Id == project; }, 30)) {
    out.Why = "the reader's client did not answer";
    form.reset();
    if (record) reader.Api.Projects.Release(record);
    SetMainHub(nullptr);
    return false;
  }
  reader.Hub().FireFrom(nullptr, hkProjectChanged, project, {});
  const bool roomShown = benchtiming::PumpUntil([&] { return form->rdoProjectUsers->isEnabled(); }, 30);
  if (roomShown) QTest::mouseClick(form->rdoProjectUsers, Qt::LeftButton);
  QTextDocument* view = form->memoOpenProjectChat->document();
  // Cheap checks only: the watch counts the time they take on this thread too.
  const bool loaded = roomShown && form->ProjectRoomShown() && benchtiming::PumpUntil([&] {
    return view->blockCount() > kLines && view->lastBlock().text().endsWith(last);
  }, 120);
  watch.Stop();
  out.StallMs = watch.Longest;
  out.TotalMs = clock.nsecsElapsed() / 1e6;
  out.Blocks = view->blockCount();
  form.reset();
  reader.Api.Projects.Release(record);
  reader.Api.Folders.SetActive(false);
  reader.Api.Connections.SetActive(false);
  reader.Api.Users.SetActive(false);
  SetMainHub(nullptr);
  if (!roomShown)
    out.Why = "the project room could not be chosen";
  else if (!loaded)
    out.Why = "the project room never showed the chat: " + std::to_string(out.Blocks) + " lines";
  return loaded;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer server;
  if (!server.Start("bench-chat-load")) return Fail(server.Why);
  const std::string& address = server.Address();
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");
  const int32_t project = admin.NewProject("Chapters");
  if (project <= 0) return Fail("no project");
  if (!admin.NewAccount("reader", "pw")) return Fail("no reader account");
  {
    // The reader is logged on while the lines are sent: they are addressed to his session.
    testsupport::TLiveClient present;
    if (!present.ConnectAndLogon(address, "reader", "pw")) return Fail("the reader cannot log on");
    if (!admin.Grant(present.UserId, project, pcProjectAccess, prAll)) return Fail("no right for the reader");
    admin.Api.OpenProject(project, 0x02);
    present.Api.OpenProject(project, 0x02);
    if (!present.Sync()) return Fail("the reader's client did not answer");
    if (!StoreChat(admin, project, present.Api.SessionHandle)) return Fail("the chat was not stored");
  }

  TLoad first, again;
  std::string why;
  if (!MeasureFirstAndCached(
          admin.Api.GetCacheFolder(), [&](TLoad& load) { return MeasureLoad(address, project, load); }, first, again, why))
    return Fail(why);
  std::printf("BENCH collab_gui_stall_chat ours=%.1f peer=%.1f ratio=%.2f %s (%d lines, %d shown with date lines, %.0f ms to "
              "the view from the server)\n",
              first.StallMs, kGoalMs, kGoalMs / std::max(first.StallMs, 0.001), benchtiming::Stall(first.StallMs).c_str(),
              kLines, first.Blocks, first.TotalMs);
  std::printf("BENCH collab_gui_stall_chat_cached ours=%.1f peer=%.1f ratio=%.2f %s (%d lines, %.0f ms to the view from "
              "the cache)\n",
              again.StallMs, kGoalMs, kGoalMs / std::max(again.StallMs, 0.001), benchtiming::Stall(again.StallMs).c_str(),
              kLines, again.TotalMs);
  return 0;
}
