// How long the GUI thread's loop stalls while a full-screen picture is
// pasted into a QuickShare slot: a 1920 x 1080 image on the clipboard,
// Ctrl+V on the focused slot, until the slot shows the stored upload (the
// JPEG and its thumbnail are made on a pool thread; compression and upload
// run on the resource manager's worker). The stall watch measures the
// longest gap of the loop. The goal is no stall above one frame, 16 ms:
// "ours" is the longest gap in ms, "peer" the 16 ms goal, and ratio =
// peer / ours (above 1: within the goal); stall= the same gap.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "collab/CollabQuickShare.h"
#include "core/ErrorRec.h"
#include "core/records/RecordCollection.h"
#include "documents/exchange/OEditResource.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CQuickShareSlot.h"

namespace {

constexpr double kGoalMs = benchtiming::kFrameMs;

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_collab_gui_stall_paste: %s\n", why.c_str());
  return 1;
}

// A screen-like picture: gradients and stripes, so the JPEG has work to do.
QImage ScreenPicture() {
  QImage image(benchsmoke::Pick(1920, 320), benchsmoke::Pick(1080, 180), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qRgb((x * 255) / 1920, (y * 255) / 1080, ((x / 8 + y / 8) % 2) ? 230 : 40);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer server;
  if (!server.Start("bench-quickshare")) return Fail(server.Why);
  const std::string& address = server.Address();
  // The client as the window has it: with the resource manager.
  TEditResourcesManager::Install();
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");
  const int32_t project = admin.NewProject("Screens");
  if (project <= 0) return Fail("no project");
  SetMainHub(&admin.Hub());
  admin.Api.User.Id = admin.UserId;
  admin.Api.OpenProject(project, 0x02);
  TEnumResources2* resources = nullptr;
  admin.Api.Resources.Acquire(project, resources);
  if (!resources || !testsupport::Pump([&] { return resources->IsComplete(); }))
    return Fail("the resource list did not load");

  auto page = std::make_unique<TCollabQuickShare>(admin.Api, &admin.Hub(), project, resources);
  page->show();
  TQuickShareSlot& slot = *page->ProjectSlots()[0];
  auto* mime = new QMimeData;
  mime->setImageData(ScreenPicture());
  QApplication::clipboard()->setMimeData(mime);
  page->activateWindow();
  slot.setFocus();
  // The page is on the screen before the user pastes: its first exposure and
  // paint (the first text drawn loads the fonts) belong to showing it, not to
  // the paste, and stay outside the watch.
  if (!QTest::qWaitForWindowExposed(page.get())) return Fail("the page was never shown");
  QCoreApplication::processEvents();

  benchtiming::TStallWatch watch;
  QElapsedTimer clock;
  clock.start();
  watch.Start();
  // The key press is handled inside this call, as the loop would handle it.
  QTest::keyClick(&slot, Qt::Key_V, Qt::ControlModifier);
  const bool filled = testsupport::Pump([&] { return slot.ResourceId() != 0; });
  watch.Stop();
  const double stall = watch.Longest;
  const double total = clock.nsecsElapsed() / 1e6;
  page.reset();
  admin.Api.Resources.Release(resources);
  SetMainHub(nullptr);
  if (!filled) return Fail("the slot never filled");
  std::printf("BENCH collab_gui_stall_paste ours=%.1f peer=%.1f ratio=%.2f %s (%s pasted, %.0f ms to the slot)\n", stall,
              kGoalMs, kGoalMs / std::max(stall, 0.001), benchtiming::Stall(stall).c_str(),
              benchsmoke::On() ? "320x180" : "1920x1080", total);
  return 0;
}
