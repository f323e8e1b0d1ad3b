/*
 * Checks where the three browser folders lie under the data folder, and that a folder menu adds
 * its files to an existing menu.
 */
#include "browser/chrome/BrowserFolderMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "platform/Paths.h"

TEST(BrowserFolderMenus, ListTheDataFoldersFavoritesLinksAndOffice) {
  const QString data = QString::fromStdString(DataDir());
  EXPECT_EQ(BrowserFolderPath(TBrowserFolder::Favorites), data + "/Favorites");
  EXPECT_EQ(BrowserFolderPath(TBrowserFolder::Links), data + "/Favorites/links");
  EXPECT_EQ(BrowserFolderPath(TBrowserFolder::Office), data + "/Office");

  ASSERT_TRUE(QDir().mkpath(BrowserFolderPath(TBrowserFolder::Links)));
  QFile file(BrowserFolderPath(TBrowserFolder::Links) + "/A very long name of a favourite link to some page.url");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QMenu root;
  root.addAction("Add to Favorites...");
  auto menu = MakeBrowserFolderMenu(TBrowserFolder::Links, &root, false);
  EXPECT_EQ(menu->MaxColumnItems, 20);
  // Emitted by hand because the folder's entries are expected when the menu is about to open,
  // without showing it.
  Q_EMIT root.aboutToShow();
  ASSERT_EQ(root.actions().size(), 2);
  // The extension is dropped and the name cut to 35 characters plus three dots.
  EXPECT_EQ(root.actions()[1]->text(), "A very long name of a favourite lin...");
}
