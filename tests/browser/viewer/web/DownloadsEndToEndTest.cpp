// Downloads and page saves from a user's seat: the assembled main window
// on the web engine, logged on to the server in this process, a page of
// the HTTP peer on 127.0.0.1 with links and pictures to save. Right clicks
// open the page menu, whose items are chosen with the keys; the save dialog
// is answered as a user fills it; files are checked byte for byte.
//
// Covered: Save Target As, Save Picture As, a link to a file the engine
// does not show, a server's hostile file name, a 404, a connection cut half
// way (the earlier file untouched), Stop in the transfer window, Project >
// "Save As..." in each format, "Save Page as Project Resource..." with and
// without the web archive (the archive opens again in a tab), "Save
// Background as Project Resource...", "Copy Background" (from the body's
// attribute and from a style sheet, and a picture it cannot fetch), and a project
// switch that waits for a running upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "AddressBoxTyping.h"
#include "LoggedOnWindowTest.h"
#include "TestFiles.h"
#include "WebEngineTestMain.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FDownloadStatus.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowTransfers.h"
#include "core/records/DownloadStatus.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/FileDialogs.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FResourceProps.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<IBrowserEngine>& EndToEndEngine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

// What the HTTP peer's /data sends: byte i is i*7+3.
std::string PeerPattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

constexpr const char* kReport = "Claims 1-4 of the lens patent\n";
constexpr int kCutSize = 20000;

// The page: each element at a place of its own.
std::string PageSource() {
  const std::string cut(kCutSize / 2, 'c');
  auto at = [](int top) { return " style='position:absolute;left:10px;top:" + std::to_string(top) + "px'"; };
  return "<html><head><title>Lens downloads</title>"
         "<meta name='description' content='Coatings for lenses'><meta name='Author' content='A. Optik'></head>"
         "<body background='paper.png' style='margin:0'>"
         "<a id='report' href='report.txt'" + at(10) + ">Report</a>"
         "<img id='pic' src='pic.png' width='40' height='40'" + at(40) + ">"
         "<a id='figures' href='/data?size=300000'" + at(100) + ">Figures</a>"
         "<a id='hostile' href='/answer?header=Content-Type:application/octet-stream&amp;header=Content-Disposition:"
         "attachment%3B%20filename%3D%22..%2F..%2F.evil%01run.sh%22&amp;body=hostile'" + at(130) + ">Hostile</a>"
         "<a id='missing' href='/missing'" + at(160) + ">Missing</a>"
         "<a id='cut' href='/answer?header=Content-Type:application/octet-stream&amp;header=Content-Disposition:"
         "attachment%3B%20filename%3Dcut.bin&amp;length=" + std::to_string(kCutSize) + "&amp;close=1&amp;body=" + cut +
         "'" + at(190) + ">Cut</a>"
         "<a id='slow' href='/slow?attach=stream.bin'" + at(220) + ">Slow</a>"
         "</body></html>";
}

void WritePicture(const std::string& path, QRgb colour) {
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(colour);
  ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
}

class DownloadsEndToEnd : public TLoggedOnWindowTest {
 protected:
  DownloadsEndToEnd() : TLoggedOnWindowTest("downloads-end-to-end") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    Engine = EndToEndEngine().get();
    Site = testsupport::NewTempFolder("downloads-end-to-end-site");
    Saves = testsupport::NewTempFolder("downloads-end-to-end-saves");
    std::ofstream(JoinPath(Site, "page.htm"), std::ios::binary) << PageSource();
    std::ofstream(JoinPath(Site, "report.txt"), std::ios::binary) << kReport;
    ASSERT_NO_FATAL_FAILURE(WritePicture(JoinPath(Site, "pic.png"), qRgb(200, 30, 30)));
    ASSERT_NO_FATAL_FAILURE(WritePicture(JoinPath(Site, "paper.png"), qRgb(240, 240, 200)));
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
  }
  void TearDown() override {
    if (Window && Window->Viewer()) Window->Viewer()->PopupMenu = nullptr;
    TLoggedOnWindowTest::TearDown();
    Peer.reset();
    QDir(QString::fromStdString(Site)).removeRecursively();
    QDir(QString::fromStdString(Saves)).removeRecursively();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  IBrowserHost& Host() { return Frame().CurrentBrowserTab()->Browser()->Host(); }
  TDownloadStatus& Transfers() { return Window->Client()->Transfers; }
  std::string Saved(const std::string& name) const { return JoinPath(Saves, name); }
  std::string StatusText() {
    return Window->Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kStatusText).Text().toStdString();
  }

  // The transfer window's only row selected, Stop clicked, the question
  // answered Yes: the row and the window go, the status bar says so, and
  // nothing is left in the download folder (the engine removes its partial
  // file on its own thread after the stop).
  void StopTheListedDownload(const std::string& name) {
    TDownloadStatusForm& form = *Window->Transfers().Form();
    form.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget& rows = *form.Items();
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(0)).center());
    ASSERT_TRUE(form.StopButton()->isEnabled());
    std::string asked;
    AnswerNextModal([&asked](QDialog& box) {
      asked = static_cast<QMessageBox&>(box).text().toStdString();
      return int(QMessageBox::Yes);
    });
    QTest::mouseClick(form.StopButton(), Qt::LeftButton);
    EXPECT_EQ(asked.rfind("Stop Downloading " + name + " from 127.0.0.1", 0), 0u) << asked;
    ASSERT_TRUE(RunUntil([&] { return Transfers().Count() == 0 && !form.isVisible(); }));
    EXPECT_TRUE(RunUntil([&] { return StatusText() == "Download stopped: " + name; })) << StatusText();
    EXPECT_TRUE(RunUntil([&] { return FolderEntries(Saves).empty(); }))
        << testing::PrintToString(FolderEntries(Saves));
  }

  // The logged-on window (opened on first use), shown, with the page open in a tab.
  void OpenPage(const std::string& path = "/page.htm", const std::string& title = "Lens downloads") {
    if (!Window) {
      ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
      Window->resize(1000, 760);
      Window->show();
      Window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    ASSERT_NO_FATAL_FAILURE(
        TypeIntoAddressBox(*Window, Peer->URL(path), [this](const std::function<bool()>& done) { return RunUntil(done); }));
    ASSERT_TRUE(RunUntil([&] {
      TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
      return tab && tab->Title() == title && !Host().Busy() && !Host().Frames().empty() &&
             Host().Frames()[0].Complete;
    }));
  }

  QWebEngineView* View() { return qobject_cast<QWebEngineView*>(Host().Widget()); }

  // The centre of the page's element of that id, in the view.
  QPoint Centre(const std::string& id) {
    QJsonObject place;
    bool answered = false;
    const QString script =
        QStringLiteral("(function(){const r=document.getElementById('%1').getBoundingClientRect();"
                       "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
            .arg(QString::fromStdString(id));
    View()->page()->runJavaScript(script, [&](const QVariant& result) {
      place = QJsonDocument::fromJson(result.toString().toUtf8()).object();
      answered = true;
    });
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    const double zoom = View()->zoomFactor();
    return QPoint(static_cast<int>(place["x"].toDouble() * zoom), static_cast<int>(place["y"].toDouble() * zoom));
  }

  void Click(const std::string& id) {
    const QPoint at = Centre(id);
    QTest::mouseMove(View()->focusProxy(), at);
    QTest::mouseClick(View()->focusProxy(), Qt::LeftButton, {}, at);
  }

  // A right click on the element; the page menu pops up and the item with
  // that caption is chosen with the Down and Return keys.
  void ChooseFromPageMenu(const std::string& id, const QString& caption) {
    ChooseFromPageMenuAt(Centre(id), caption);
  }
  // The same at a point of the view.
  void ChooseFromPageMenuAt(const QPoint& at, const QString& caption) {
    bool chosen = false;
    Frame().PopupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
      QAction* picked = nullptr;
      // A menu may outlive this call (the page menu does): the connection
      // ends with the call, or a later choice writes into its gone frame.
      QObject scope;
      QObject::connect(&menu, &QMenu::triggered, &scope, [&picked](QAction* action) { picked = action; });
      menu.popup(at);
      EXPECT_TRUE(RunUntil([&] { return menu.isVisible(); }));
      std::set<QAction*> passed;
      while (!menu.activeAction() || menu.activeAction()->text() != caption) {
        if (menu.activeAction() && !passed.insert(menu.activeAction()).second) break;
        QTest::keyClick(&menu, Qt::Key_Down);
      }
      EXPECT_TRUE(menu.activeAction() && menu.activeAction()->text() == caption)
          << caption.toStdString() << " is not offered";
      QTest::keyClick(&menu, Qt::Key_Return);
      chosen = true;
      return picked;
    };
    // The engine may drop the first mouse events of a view that just got its page.
    ASSERT_TRUE(RunUntil([&] {
      QTest::mouseMove(View()->focusProxy(), at);
      QTest::mouseClick(View()->focusProxy(), Qt::RightButton, {}, at);
      return ProcessMessagesUntil([&] { return chosen; }, 1000);
    }));
    Frame().PopupMenu = nullptr;
  }

  // The save dialog: the name it proposes is noted, the path typed and Save
  // clicked (after the filter entry, when one is given).
  void AnswerSaveDialog(const std::string& path, std::string* proposed = nullptr, int filter = -1) {
    AnswerNextModal([=](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (!files) {
        ADD_FAILURE() << "the save dialog was expected, not " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
      }
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (proposed) *proposed = name->text().toStdString();
      if (path.empty()) return int(QDialog::Rejected);
      if (filter >= 0) files->selectNameFilter(files->nameFilters()[filter]);
      name->setText(QString::fromStdString(path));
      QTest::keyClick(name, Qt::Key_Return);
      return files->result();
    });
  }

  bool Downloaded(const std::string& path, const std::string& bytes) {
    return RunUntil([&] { return Transfers().Count() == 0 && ReadFile(path) == bytes; });
  }

  // The resource properties dialog: the archive box set as asked (it must
  // be offered exactly when `archive` is set), a category typed, OK clicked.
  // The box that says the URL's type is being asked for may come first: it
  // closes by itself.
  void AnswerResourceDialog(std::optional<bool> archive, std::string* description = nullptr) {
    AnswerNextModal([this, archive, description](QDialog& dialog) {
      auto* form = qobject_cast<TResourcePropertiesForm*>(&dialog);
      if (!form) {
        // "Getting File Information": it ends with the answer; the dialog comes next.
        EXPECT_TRUE(RunUntil([&] { return !dialog.isVisible(); })) << dialog.windowTitle().toStdString();
        AnswerResourceDialog(archive, description);
        return int(QMessageBox::Ok);
      }
      EXPECT_EQ(form->chkbArchive->isVisible(), archive.has_value());
      if (archive) form->chkbArchive->setChecked(*archive);
      if (description) *description = form->editDescription->text().toStdString();
      form->cbCategory->setEditText(QStringLiteral("Pages"));
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      return form->result();
    });
  }

  // The open project's resource whose added name is `name`, once listed
  // (a failure names those listed).
  const TEnumResource* ListedResource(const std::string& name) {
    const TEnumResource* found = nullptr;
    std::vector<std::string> names;
    RunUntil([&] {
      const TEnumResources* listed = Window->Client()->Resources.Peek(Window->CurrentProjectId());
      names.clear();
      if (!listed) return false;
      for (const auto& resource : listed->Items()) {
        names.push_back(ResourceFileName(*resource));
        if (names.back() == name) found = resource.get();
      }
      return found != nullptr;
    });
    EXPECT_NE(found, nullptr) << name << " is not among " << testing::PrintToString(names);
    return found;
  }

  std::string Site, Saves;
  std::unique_ptr<testsupport::THttpPeer> Peer;
};

TEST_F(DownloadsEndToEnd, SaveTargetAndSavePictureFromThePageMenu) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  std::string proposed;
  AnswerSaveDialog(Saved("claims.txt"), &proposed);
  ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenu("report", QStringLiteral("Save Target As...")));
  ASSERT_TRUE(Downloaded(Saved("claims.txt"), kReport)) << ReadFile(Saved("claims.txt"));
  EXPECT_EQ(proposed, "report.txt");
  EXPECT_TRUE(RunUntil([&] { return StatusText() == "Download complete: " + Saved("claims.txt"); })) << StatusText();

  AnswerSaveDialog(Saved("picture.png"), &proposed);
  ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenu("pic", QStringLiteral("Save Picture As...")));
  ASSERT_TRUE(Downloaded(Saved("picture.png"), ReadFile(JoinPath(Site, "pic.png"))));
  EXPECT_EQ(proposed, "pic.png");
  // Nothing else is left in the folder: no staging folder, no part file.
  EXPECT_EQ(FolderEntries(Saves), (std::vector<std::string>{"claims.txt", "picture.png"}));
}

// "Copy Background" on the page's open ground puts the page's background
// picture on the clipboard as a picture; no transfer is shown for it.
TEST_F(DownloadsEndToEnd, CopyBackgroundPutsThePictureOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  QApplication::clipboard()->setText(QStringLiteral("before"));
  ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenuAt(QPoint(600, 400), QStringLiteral("Copy Background")));
  ASSERT_TRUE(RunUntil([] { return !QApplication::clipboard()->image().isNull(); }));
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(40, 40));
  EXPECT_EQ(copied.pixel(20, 20), qRgb(240, 240, 200));
  EXPECT_EQ(Transfers().Count(), 0);
}

// Most pages set their background with a style sheet, not the body's
// attribute: the item is offered for it and copies its picture. A picture
// that cannot be fetched is told to the user in a box.
TEST_F(DownloadsEndToEnd, CopyBackgroundTakesTheStyleSheetsPicture) {
  struct TCase {
    const char* Page;
    const char* Css;
    const char* Picture;  // the site's file copied; none when it cannot be fetched
  };
  const TCase cases[] = {
      {"styled.htm", "body{background-image:url(paper.png)}", "paper.png"},
      {"quoted.htm", "body{background:#fff url('pic.png') repeat-x}", "pic.png"},
      {"gone.htm", "body{background-image:url(\"gone.png\")}", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    std::ofstream(JoinPath(Site, c.Page), std::ios::binary)
        << "<html><head><title>" << c.Page << "</title><style>" << c.Css << "</style></head>"
        << "<body style='margin:0'><p>Coatings</p></body></html>";
    ASSERT_NO_FATAL_FAILURE(OpenPage(std::string("/") + c.Page, c.Page));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    std::string told;
    if (!c.Picture)
      AnswerNextModal([&told](QDialog& box) {
        if (auto* message = qobject_cast<QMessageBox*>(&box)) told = message->text().toStdString();
        return int(QMessageBox::Ok);
      });
    ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenuAt(QPoint(600, 400), QStringLiteral("Copy Background")));
    if (c.Picture) {
      ASSERT_TRUE(RunUntil([] { return !QApplication::clipboard()->image().isNull(); }));
      const QImage copied = QApplication::clipboard()->image();
      const QImage expected(QString::fromStdString(JoinPath(Site, c.Picture)));
      EXPECT_EQ(copied.size(), expected.size());
      EXPECT_EQ(copied.pixel(20, 20), expected.pixel(20, 20));
    } else {
      ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
      EXPECT_EQ(told, "The background picture \"" + Peer->URL("/gone.png") + "\" could not be copied.");
      EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
    EXPECT_EQ(Transfers().Count(), 0);
  }
}

TEST_F(DownloadsEndToEnd, LinksToFilesAreDownloadedUnderASafeName) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  std::string proposed;
  AnswerSaveDialog(Saved("figures.bin"), &proposed);
  Click("figures");
  ASSERT_TRUE(Downloaded(Saved("figures.bin"), PeerPattern(300000)));
  EXPECT_EQ(proposed, "data");
  // The page stays.
  EXPECT_EQ(Frame().CurrentBrowserTab()->Title(), "Lens downloads");

  // A hostile name from the server is proposed as one safe base name; the
  // dialog cancelled, nothing is fetched and nothing listed.
  AnswerSaveDialog("", &proposed);
  Click("hostile");
  ASSERT_TRUE(RunUntil([&] { return !proposed.empty() && proposed != "data"; }));
  EXPECT_EQ(proposed, "evil run.sh");
  EXPECT_EQ(Transfers().Count(), 0);
  EXPECT_EQ(FolderEntries(Saves), std::vector<std::string>{"figures.bin"});
}

TEST_F(DownloadsEndToEnd, FailuresSayWhyAndLeaveNothingUnderTheChosenName) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  // A 404 saved with Save Target As.
  AnswerSaveDialog(Saved("missing.bin"));
  ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenu("missing", QStringLiteral("Save Target As...")));
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Kind == TBrowserForm::TBoxKind::Error; }));
  EXPECT_NE(Window->LastShownBox().Text.find("The download of \"missing.bin\" from 127.0.0.1 failed"), std::string::npos)
      << Window->LastShownBox().Text;
  EXPECT_TRUE(RunUntil([&] { return Transfers().Count() == 0; }));
  EXPECT_TRUE(FolderEntries(Saves).empty());

  // A connection cut half way over an earlier file of the name: the user
  // agrees to replace it, the cut leaves it as it was.
  std::ofstream(Saved("cut.bin"), std::ios::binary) << "earlier";
  AnswerSaveDialog(Saved("cut.bin"));
  std::string asked;
  AnswerNextModal([&asked](QDialog& box) {
    asked = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Yes);
  });
  const std::string before = Window->LastShownBox().Text;
  Click("cut");
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Text != before; }));
  EXPECT_EQ(asked, "cut.bin already exists.\nDo you want to replace it?");
  EXPECT_NE(Window->LastShownBox().Text.find("Nothing was saved as " + Saved("cut.bin")), std::string::npos)
      << Window->LastShownBox().Text;
  EXPECT_TRUE(RunUntil([&] { return Transfers().Count() == 0; }));
  EXPECT_EQ(ReadFile(Saved("cut.bin")), "earlier");
  EXPECT_EQ(FolderEntries(Saves), std::vector<std::string>{"cut.bin"});
}

TEST_F(DownloadsEndToEnd, TheTransferWindowListsARunningDownloadAndStopsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  AnswerSaveDialog(Saved("stream.bin"));
  Click("slow");
  TDownloadStatusForm& form = *Window->Transfers().Form();
  ASSERT_TRUE(RunUntil([&] { return form.isVisible() && form.Items()->count() == 1 && Transfers().GetItem(0)->Done > 0; }));
  // After a second the status bar shows how far it is.
  EXPECT_TRUE(RunUntil([&] { return StatusText().find("Downloading stream.bin from 127.0.0.1") == 0 &&
                                    StatusText().back() == '%'; }))
      << StatusText();
  ASSERT_NO_FATAL_FAILURE(StopTheListedDownload("stream.bin"));
}

// Stopped as soon as it is listed, before the engine has moved what it
// received to the file it was given: that late move makes the staging
// folder again, which goes too.
TEST_F(DownloadsEndToEnd, ADownloadStoppedAtOnceLeavesNothingBehind) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  AnswerSaveDialog(Saved("stream.bin"));
  Click("slow");
  TDownloadStatusForm& form = *Window->Transfers().Form();
  ASSERT_TRUE(RunUntil([&] { return form.isVisible() && form.Items()->count() == 1; }));
  ASSERT_NO_FATAL_FAILURE(StopTheListedDownload("stream.bin"));
}

TEST_F(DownloadsEndToEnd, SaveAsWritesThePageInEachFormat) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const std::pair<int, const char*> choices[] = {{0, "archive.mht"}, {1, "complete.htm"}, {2, "only.htm"}};
  for (const auto& [filter, name] : choices) {
    SCOPED_TRACE(name);
    std::string proposed;
    const std::string path = Saved(name);
    AnswerSaveDialog(path, &proposed, filter);
    ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectSaveAs"));
    ASSERT_TRUE(RunUntil([&] { return Transfers().Count() == 0 && fs::exists(path); }));
    EXPECT_EQ(proposed, "Lens downloads.mht");
  }
  const std::string archive = QString::fromStdString(ReadFile(Saved("archive.mht"))).remove("=\r\n").toStdString();
  EXPECT_NE(archive.find("MIME-Version"), std::string::npos);
  EXPECT_NE(archive.find("Coatings for lenses"), std::string::npos);
  EXPECT_NE(ReadFile(Saved("only.htm")).find("Lens downloads"), std::string::npos);
  EXPECT_EQ(ReadFile(Saved("only.htm")).find("MIME-Version"), std::string::npos);
  // The complete page keeps its pictures beside it.
  EXPECT_TRUE(fs::exists(Saved("complete_files/pic.png")));
  EXPECT_EQ(ReadFile(Saved("complete_files/pic.png")), ReadFile(JoinPath(Site, "pic.png")));
  EXPECT_EQ(FolderEntries(Saves), (std::vector<std::string>{"archive.mht", "complete.htm", "complete_files", "only.htm"}));
}

TEST_F(DownloadsEndToEnd, PagesAndBackgroundsAreSavedAsProjectResources) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  // As a web archive: the page's META lines describe it.
  std::string description;
  AnswerResourceDialog(true, &description);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectSaveAsResource"));
  const TEnumResource* archive = ListedResource("Lens downloads.mht");
  ASSERT_NE(archive, nullptr) << Window->LastShownBox().Text;
  EXPECT_EQ(description, "Coatings for lensesAuthor: A. Optik");
  EXPECT_EQ(archive->Description, description);
  EXPECT_EQ(ResourceSourceUrl(*archive), Peer->URL("/page.htm"));
  const int32_t archiveId = archive->Id;

  // As the page's own HTML.
  AnswerResourceDialog(false);
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectSaveAsResource"));
  const TEnumResource* page = ListedResource("Lens downloads.html");
  ASSERT_NE(page, nullptr) << Window->LastShownBox().Text;
  EXPECT_GT(ContentSize(*page), 0);

  // The background picture, from the page menu.
  AnswerResourceDialog(std::nullopt);
  ASSERT_NO_FATAL_FAILURE(ChooseFromPageMenu("report", QStringLiteral("Save Background as Project Resource...")));
  const TEnumResource* background = ListedResource("paper.png");
  ASSERT_NE(background, nullptr) << Window->LastShownBox().Text;
  EXPECT_EQ(ResourceSourceUrl(*background), Peer->URL("/paper.png"));

  // The archive opens again in a tab of its own.
  const int tabs = Frame().BrowserTabCount();
  const TEnumResource* stored = Window->Client()->Resources.Peek(Window->CurrentProjectId())->FindById(archiveId, 0);
  ASSERT_NE(stored, nullptr);
  ResourceJobs(Window->Client())->DownloadAndView(Window->CurrentProjectId(), stored, 1, 0x80);
  ASSERT_TRUE(RunUntil([&] {
    return Frame().BrowserTabCount() > tabs && Frame().CurrentBrowserTab() &&
           Frame().CurrentBrowserTab()->Title() == "Lens downloads" && !Host().Busy();
  })) << Frame().BrowserTabCount() << " tabs; "
      << (Frame().CurrentBrowserTab() ? Frame().CurrentBrowserTab()->URL() + " " + Frame().CurrentBrowserTab()->Title()
                                      : std::string("no tab"))
      << "; " << Window->LastShownBox().Text;
}

TEST_F(DownloadsEndToEnd, AProjectSwitchWaitsForARunningUpload) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t next = other.NewProject("Acoustics");
  ASSERT_NE(next, 0);
  // A file large enough to be on its way when the switch is asked for.
  const std::string file = Saved("measurements.bin");
  {
    std::ofstream out(file, std::ios::binary);
    const std::string block = PeerPattern(1 << 20);
    for (int i = 0; i < 6; ++i) out << block;
  }
  const int32_t first = Window->CurrentProjectId();
  AnswerResourceDialog(std::nullopt);
  ASSERT_TRUE(Window->Services().Resources()->UploadFileAsResource(first, file, -1));
  ASSERT_TRUE(Transfers().HasActiveTransfers());

  // The other project asked for: its answer comes before the upload's
  // (the request went first), so the switch finds the upload running. The
  // transfer window waits; it closes by itself once the upload is stored,
  // and the switch goes on.
  std::string caption;
  bool cancelShown = false, waited = false;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    if (auto* form = qobject_cast<TDownloadStatusForm*>(&dialog)) cancelShown = form->CancelButton()->isVisible();
    waited = RunUntil([&] { return !dialog.isVisible(); });
    return int(QDialog::Rejected);
  });
  Window->AskToOpenProject(next);
  EXPECT_TRUE(ShowsProject(next));
  EXPECT_EQ(caption, "Pending - closing project");
  EXPECT_TRUE(cancelShown);
  EXPECT_TRUE(waited);
  EXPECT_FALSE(Transfers().HasActiveTransfers());
  // The upload reached the server before the project closed.
  ASSERT_TRUE(OpenProject(first));
  EXPECT_NE(ListedResource("measurements.bin"), nullptr);
}

}  // namespace

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, EndToEndEngine()); }
