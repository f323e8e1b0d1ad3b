// Opening the Project menu with a browser page current: the open rules run
// and the "Add to Tour" submenu is rebuilt from 200 tours (16 to a level),
// on the offscreen platform. Prints "BENCH menu_open_project ours=<ms>
// peer=n/a stall=<ms>" (the best of several openings, goal at most 16 ms,
// one frame; the longest stall of the GUI thread, goal 16 ms).
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "ui/adapters/MenuModelFill.h"
#include "core/records/EnumTours.h"
#include "rpc/CollectionDisplay.h"

namespace {

// Drives the menu code without a real browser window: two stub ports answer its questions from
// fixed state, and nearly all their actions do nothing. main fills that state and the tour list
// first, then hands the menu and both ports to the command object, and opens the menu by emitting
// its signal. The one port method with real work is FillToursMenu, which rebuilds the submenu from
// the host's tours. The exit code comes from the submenu's size, not from the timing, so a slow
// run still exits 0.
struct TBenchFrame : IMenuFramePort {
  TMenuFrameState State;
  TMenuFrameState FrameState() const override { return State; }
  void GoBack() override {}
  void GoForward() override {}
  void Stop() override {}
  void Refresh() override {}
  void NormalRefresh() override {}
  void CompleteRefresh() override {}
  void GoIEHome(int) override {}
  void GoHome(int) override {}
  void GoUrl(const std::string&, int, int) override {}
  void NewWindow() override {}
  void CloseWindow() override {}
  void ExecuteCommand(int, bool) override {}
  void BuildEncodingMenu(QMenu*) override {}
  void SetWorkOffline(bool) override {}
  void ShowCorehallSection(int) override {}
  void ShowOrganizerPane(int) override {}
  void ShowBrowserPage() override {}
  void SetNavButtons(uint8_t) override {}
  void FrameResize() override {}
  void ShowDocumentFind() override {}
  void ActivateTab(int) override {}
  void FocusTabStrip() override {}
  void StepSection(int) override {}
  bool IsBrowserControl(const QWidget*) const override { return false; }
  bool IsDocumentControl(const QWidget*) const override { return false; }
  bool DocumentHasSelection() const override { return false; }
  bool IsAddressBox(const QWidget*) const override { return false; }
};

struct TBenchWindow : IMenuWindowPort {
  TMenuWindowState State;
  TEnumTours Tours;
  TMenuWindowState WindowState() const override { return State; }
  void PostLogonCommand() override {}
  void CloseMainWindow() override {}
  void BeginModalWait() override {}
  void EndModalWait() override {}
  void SetPageFontSize(int) override {}
  void SetHideMode(bool) override {}
  bool HideMode() const override { return false; }
  void AddBookmarkForPage(bool) override {}
  void ToggleSiteItemsWindow() override {}
  void ShowSecuritySettings() override {}
  void SetExplorerBarItemVisible(int, bool) override {}
  // The model is built afresh on each call and then turned into Qt actions on the given menu, so
  // both steps count towards the measured time. The two empty callbacks mean that picking an entry
  // does nothing here.
  void FillToursMenu(QMenu* menu) override {
    TMenuModelItem model;
    BuildToursMenu(model, &Tours, [](const TMenuModelItem&) {}, [](const TMenuModelItem&) {});
    FillMenuFromModel(menu, model);
  }
  void ShowFindDialog() override {}
  TFindRequest FindDialogOptions() const override { return {}; }
  TRVFindHelper* PaneFindHelper() override { return nullptr; }
  std::string AddressText() const override { return {}; }
  std::string HomeSiteBase() const override { return {}; }
  std::string ProgramFolder() const override { return {}; }
  std::string DataFolder() const override { return {}; }
  void OpenFolder(const std::string&) override {}
  void RunMailClient(bool) override {}
  void ShowHelpTopics() override {}
  void ShowHelpContext() override {}
  void RequestLatestUpdates() override {}
  bool AutoUpdate() const override { return false; }
  void SetAutoUpdate(bool) override {}
  void SetStatusSecondaryText(const std::string&) override {}
  void RepaintStatusBar() override {}
  void ShowCommentsFor(const std::string&, bool) override {}
  void RefreshPane() override {}
  void ArbitrateBannerArea(bool) override {}
  void KeywordWindowNotify(int) override {}
  void TempHideSecondaryWindows(bool) override {}
  void FireHub(int, intptr_t, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which reads the variable as it is constructed. The final 0
  // leaves a platform already set in the environment in force.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QWidget window;
  auto* bar = new QMenuBar(&window);
  TMainMenu menu(bar);
  TBenchFrame frame;
  frame.State.TabKind = TFrameTabKind::Browser;
  frame.State.FrameCount = 3;
  // Sets the low sixteen bits of both masks.
  frame.State.EnabledCommands = frame.State.SupportedCommands = 0xFFFF;
  TBenchWindow host;
  host.State.ProjectCommandsEnabled = true;
  // Ids rise while names fall: id 1 is "Tour 999" and id 200 is "Tour 800", so order by id and
  // order by name are opposite. Each tour is moved into the list.
  for (int i = 1; i <= 200; ++i) {
    auto tour = std::make_unique<TEnumTour>();
    tour->Id = i;
    tour->Name = "Tour " + std::to_string(1000 - i);
    host.Tours.Merge(std::move(tour));
  }
  // Declared after the menu, frame and host it is given, so it is destroyed before them.
  TBrowserCommands commands(menu, frame, host);
  QMenu* project = menu.Menu("miProject");
  benchtiming::TStallWatch watch;
  watch.Start();
  // Emitting the signal runs the connected handlers directly, without popping the menu up, so
  // layout and painting of the Project menu stay out of the figure. The openings repeat on the
  // same menu; entries left over from an earlier one would push the submenu past the 19 actions
  // checked at the end.
  const double best = benchtiming::BestMs(20, [&](int) { Q_EMIT project->aboutToShow(); });
  watch.Stop();
  std::printf("BENCH menu_open_project ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  // 16 tours and "&More..." on each level, then a separator and "New Tour...".
  return menu.Menu("miProjectAddToTour")->actions().size() == 19 ? 0 : 1;
}
