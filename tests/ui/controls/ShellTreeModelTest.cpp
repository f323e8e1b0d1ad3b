// The Explorer bar's places tree on real folders in a temporary folder: a
// folder is listed only when opened (with the keyboard in a real tree
// view), on a worker; a folder whose listing hangs (a stale mount) leaves
// the GUI thread and the other folders alone; volumes go to "Computer" or
// "Network" by kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/InProcessServer.h"
#include "ui/controls/ShellTreeModel.h"

namespace {

bool ShellWait(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

std::vector<std::string> RowNames(const QAbstractItemModel& model, const QModelIndex& parent) {
  std::vector<std::string> names;
  for (int row = 0; row < model.rowCount(parent); ++row)
    names.push_back(model.index(row, 0, parent).data().toString().toStdString());
  return names;
}

void MakeTree(const QString& root) {
  QDir dir(root);
  ASSERT_TRUE(dir.mkpath("beta/inner"));
  ASSERT_TRUE(dir.mkpath("alpha"));
  QFile file(dir.filePath("notes.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

}  // namespace

TEST(ShellTreeModel, ListsAFolderOnlyWhenTheUserOpensIt) {
  const QString root = QString::fromStdString(testsupport::NewTempFolder("shelltree"));
  MakeTree(root);
  TShellTreeModel model(root.toStdString());
  model.AddRoot(TShellTreeModel::TRoot::Favorites);
  QTreeView view;
  view.setModel(&model);
  view.resize(300, 300);
  view.show();
  const QModelIndex favorites = model.index(0, 0);
  EXPECT_EQ(favorites.data().toString(), "Favorites");
  EXPECT_EQ(model.PathOf(favorites), root.toStdString());
  QApplication::processEvents();
  EXPECT_EQ(model.rowCount(favorites), 0) << "nothing is listed before the folder opens";
  EXPECT_TRUE(model.hasChildren(favorites)) << "an unlisted folder offers to open";
  EXPECT_EQ(model.PendingListings(), 0);

  // The user opens the folder with the keyboard.
  view.setFocus();
  view.setCurrentIndex(favorites);
  QTest::keyClick(&view, Qt::Key_Right);
  ASSERT_TRUE(ShellWait([&] { return model.rowCount(favorites) == 3; }));
  EXPECT_EQ(RowNames(model, favorites), (std::vector<std::string>{"alpha", "beta", "notes.txt"}));
  const QModelIndex alpha = model.index(0, 0, favorites), beta = model.index(1, 0, favorites),
                    notes = model.index(2, 0, favorites);
  EXPECT_EQ(model.rowCount(beta), 0) << "a subfolder waits for its own opening";
  EXPECT_TRUE(model.canFetchMore(beta));
  EXPECT_FALSE(model.hasChildren(notes)) << "a file holds nothing";
  EXPECT_FALSE(model.canFetchMore(notes));

  view.setCurrentIndex(beta);
  QTest::keyClick(&view, Qt::Key_Right);
  ASSERT_TRUE(ShellWait([&] { return model.rowCount(beta) == 1; }));
  EXPECT_EQ(RowNames(model, beta), std::vector<std::string>{"inner"});
  EXPECT_EQ(model.PathOf(model.index(0, 0, beta)), (root + "/beta/inner").toStdString());

  // An empty folder loses its expander once listed.
  model.fetchMore(alpha);
  ASSERT_TRUE(ShellWait([&] { return model.PendingListings() == 0; }));
  EXPECT_FALSE(model.hasChildren(alpha));
  EXPECT_FALSE(model.canFetchMore(alpha));
}

TEST(ShellTreeModel, AHangingFolderBlocksNeitherTheGuiThreadNorTheOtherFolders) {
  const QString root = QString::fromStdString(testsupport::NewTempFolder("shellhang"));
  QDir(root).mkpath("stale");
  QDir(root).mkpath("fine/sub");
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  auto model = std::make_unique<TShellTreeModel>(root.toStdString());
  // The stale folder's listing hangs until the test lets it go, as a
  // directory read on a dead network mount does.
  model->SetLister([opened](const std::string& path) {
    if (path.find("/stale") != std::string::npos) opened.wait();
    return TShellTreeModel::ListFolder(path);
  });
  model->AddRoot(TShellTreeModel::TRoot::Favorites);
  const QModelIndex favorites = model->index(0, 0);
  model->fetchMore(favorites);
  ASSERT_TRUE(ShellWait([&] { return model->rowCount(favorites) == 2; }));
  const QModelIndex fine = model->index(0, 0, favorites), stale = model->index(1, 0, favorites);
  ASSERT_EQ(stale.data().toString(), "stale");

  model->fetchMore(stale);
  model->fetchMore(fine);
  // The GUI thread goes on: a timer of its own fires meanwhile, and the
  // other folder's listing arrives.
  bool ticked = false;
  QTimer::singleShot(20, [&] { ticked = true; });
  ASSERT_TRUE(ShellWait([&] { return ticked && model->rowCount(fine) == 1; }));
  EXPECT_EQ(model->rowCount(stale), 0);
  EXPECT_EQ(model->PendingListings(), 1) << "only the stale folder is still waited for";
  EXPECT_TRUE(model->hasChildren(stale));

  // The model may go while a listing hangs; its late answer is dropped.
  model.reset();
  gate->set_value();
  QTest::qWait(100);
  QApplication::processEvents();
}

TEST(ShellTreeModel, PutsLocalVolumesUnderComputerAndSharesUnderNetwork) {
  TShellTreeModel model("/nonexistent-favorites");
  model.SetVolumeLister([] {
    return std::vector<TShellTreeModel::TEntry>{{"Data", "/mnt/data", true, false},
                                                {"Share", "/mnt/share", true, true},
                                                {"Backup", "/media/backup", true, false}};
  });
  model.AddRoot(TShellTreeModel::TRoot::Computer);
  model.AddRoot(TShellTreeModel::TRoot::Network);
  model.AddRoot(TShellTreeModel::TRoot::Favorites);
  EXPECT_EQ(RowNames(model, {}), (std::vector<std::string>{"Computer", "Network", "Favorites"}));
  const QModelIndex computer = model.index(0, 0), network = model.index(1, 0);
  model.fetchMore(computer);
  model.fetchMore(network);
  ASSERT_TRUE(ShellWait([&] { return model.PendingListings() == 0; }));
  const struct {
    QModelIndex root;
    std::vector<std::string> names;
    std::vector<std::string> paths;
  } cases[] = {
      {computer, {"File System", "Home", "Data", "Backup"},
       {"/", QDir::homePath().toStdString(), "/mnt/data", "/media/backup"}},
      {network, {"Share"}, {"/mnt/share"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowNames(model, c.root), c.names);
    std::vector<std::string> paths;
    for (int row = 0; row < model.rowCount(c.root); ++row) paths.push_back(model.PathOf(model.index(row, 0, c.root)));
    EXPECT_EQ(paths, c.paths);
  }
  EXPECT_TRUE(model.PathOf(computer).empty());
}
