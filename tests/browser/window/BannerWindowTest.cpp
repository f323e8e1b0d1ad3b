// The control bar's rotating banner in the assembled window: a banner list
// and its picture fetched from a real HTTP server on 127.0.0.1, the banner
// shown in the control bar, and a click on it opening its link in a new tab.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "WindowTestSupport.h"
#include "analysis/OBannerManager.h"
#include "browser/chrome/FControlBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "testsupport/PythonPeers.h"
#include "web/tab/OBrowserTab.h"

TEST(BannerWindow, FetchedBannerShowsAndItsClickOpensANewTab) {
  QTemporaryDir site;
  ASSERT_TRUE(site.isValid());
  ASSERT_TRUE(QDir(site.path()).mkpath("ads"));
  std::ofstream(site.filePath("ads/lantern.gif").toStdString(), std::ios::binary)
      << TBannerManager::DefaultBannerPicture();
  testsupport::TPythonPeer peer;
  ASSERT_TRUE(peer.Start("http_peer.py", {"--site", site.path()})) << peer.Error();
  const std::string origin = "http://127.0.0.1:" + std::to_string(peer.Port());
  const std::string link = origin + "/sponsor.html";
  std::ofstream(site.filePath("ads/list.txt").toStdString(), std::ios::binary)
      << "Banners\r\n*\r\nlantern.gif\r\n" << link << "\r\nOur sponsor\r\n5\r\n01Jan2099\r\n1\r\n";

  TFakeEngine engine;
  TBrowserForm::TOptions options;
  options.Engine = &engine;
  TTestBrowserWindow window(false, std::move(options));
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  TBannerManager* banners = form.Banners();
  ASSERT_NE(banners, nullptr);
  banners->LoadList(origin + "/ads/list.txt");
  ASSERT_TRUE(ProcessMessagesUntil([&] {
    const auto entries = banners->Cache().Entries();
    return entries.size() == 1 && entries[0].Stored();
  }, 10000));

  // The rotation's seconds run out: the fetched banner replaces the default.
  TControlBarFrame& bar = form.Chrome()->ControlBar();
  QLabel* picture = bar.BannerImage();
  const QString expectedName = QString::fromStdString(origin + "/ads/lantern.gif");
  for (int i = 0; i < 20 && picture->property("pictureName").toString() != expectedName; ++i) banners->Tick();
  EXPECT_EQ(picture->property("pictureName").toString(), expectedName);
  EXPECT_TRUE(picture->toolTip().startsWith("Our sponsor"));
  EXPECT_EQ(banners->Countdown(), 5);

  THtmlViewerFrame& frame = *form.Viewer();
  const int tabsBefore = frame.BrowserTabCount();
  auto opened = [&] {
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame.TabAtIndex(i)); tab && tab->URL() == link) return true;
    return false;
  };
  form.activateWindow();
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_TRUE(ProcessMessagesUntil(opened, 5000));
  EXPECT_EQ(frame.BrowserTabCount(), tabsBefore + 1);
}
