// Encrypted pages and the share folder from a user's seat: the assembled
// main window on the web engine, logged on to the server in this process,
// driven by clicks and keys. Two runs of Tools > "Encrypt Files..." write a
// password page and a page for the project's members into the HTTP peer's
// site folder; a tab opens the first through "qdlhttp" (a wrong password,
// then the right one), the second through "qdlfile"; after a project switch
// the second shows the failure page; "qdlshare:/" lists a share whose folder
// has a hostile name, and clicks open the folder and a file in it.
//
// Under xvfb-run (label "xvfb") the run also saves encrypt-files-dialog.png,
// encrypted-page.png and share-folder.png under test-artefacts and checks
// what they show; offscreen (label "webengine") it skips the pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AddressBoxTyping.h"
#include "LoggedOnWindowTest.h"
#include "ScreenInk.h"
#include "WebEngineTestMain.h"
#include "analysis/EncryptedPage.h"
#include "analysis/FEncryptFiles.h"
#include "browser/viewer/FHtmlViewer.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/FileDialogs.h"
#include "web/engine/WebEngine.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

std::unique_ptr<IBrowserEngine>& EndToEndEngine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

bool EndToEndOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The password page: white text on a colour the picture is checked for.
constexpr const char* kSecretSource =
    "<html><head><title>Optics notes</title></head>"
    "<body style=\"margin:0;background:#1f6f8b;color:#ffffff\"><h1>Lens grinding 9K</h1>"
    "<p>Only for readers with the password.</p></body></html>";
constexpr const char* kMembersSource =
    "<html><head><title>Optics members</title></head><body><p>For the project's members 6M</p></body></html>";
constexpr const char* kFailureText = "You cannot view this encrypted file";
constexpr QRgb kSecretBackground = 0xFF1F6F8B;
// The share's folder and file, with names a page must escape.
constexpr const char* kHostileFolder = "R&D <lab> 50%";
constexpr const char* kShareFile = "notes #1.txt";
constexpr const char* kShareFileText = "Shared notes 3N";

void EndToEndWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void SavePicture(const QImage& picture, const char* name) {
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/") + name, "PNG")) << name;
}

// What the display shows of a widget (its area of the screen).
QImage ScreenOf(QWidget& widget) {
  const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
}

int PixelsOf(const QImage& picture, const QRect& band, const std::function<bool(QRgb)>& wanted) {
  const QRect r = band.intersected(picture.rect());
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) count += wanted(picture.pixel(x, y) | 0xFF000000u);
  return count;
}

class EncryptedPagesEndToEnd : public TLoggedOnWindowTest {
 protected:
  EncryptedPagesEndToEnd() : TLoggedOnWindowTest("encrypted-end-to-end") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    Engine = EndToEndEngine().get();
    DecryptPasswords().Clear();
    Sources = testsupport::NewTempFolder("encrypted-end-to-end-sources");
    Site = testsupport::NewTempFolder("encrypted-end-to-end-site");
    EndToEndWriteFile(JoinPath(Sources, "secret.htm"), kSecretSource);
    EndToEndWriteFile(JoinPath(Sources, "members.htm"), kMembersSource);
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
  }
  void TearDown() override {
    TLoggedOnWindowTest::TearDown();
    DecryptPasswords().Clear();
    Peer.reset();
    QDir(QString::fromStdString(Sources)).removeRecursively();
    QDir(QString::fromStdString(Site)).removeRecursively();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  IBrowserHost& Host() { return Frame().CurrentBrowserTab()->Browser()->Host(); }

  static void Type(QLineEdit* edit, const std::string& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // Tools > "Encrypt Files...": the source added through the dialog's file
  // box, the site folder typed, the circle clicked (and the password typed),
  // Encrypt clicked and the summary box noted; then the dialog closed.
  // `shoot` takes the dialog's picture before Encrypt.
  void EncryptThroughDialog(const std::string& source, QRadioButton* TEncryptFilesForm::*circle,
                            const std::string& password, const std::function<void(TEncryptFilesForm&)>& shoot = {}) {
    std::string summary;
    bool closed = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto* form = qobject_cast<TEncryptFilesForm*>(&dialog);
      if (!form) {
        ADD_FAILURE() << "the encryption dialog was expected, not " << dialog.windowTitle().toStdString();
        return static_cast<int>(QDialog::Rejected);
      }
      AnswerNextFileDialog(source);
      QTest::mouseClick(form->lbSourceAdd, Qt::LeftButton);
      Type(form->editDest, Site);
      QRadioButton* radio = form->*circle;
      EXPECT_TRUE(radio->isEnabled()) << radio->text().toStdString();
      QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
      if (!password.empty()) Type(form->editPassword, password);
      if (shoot) shoot(*form);
      AnswerNextModal([&](QDialog& box) {
        auto* message = qobject_cast<QMessageBox*>(&box);
        summary = message ? message->text().toStdString() : "(not a box)";
        return static_cast<int>(QMessageBox::Ok);
      });
      QTest::mouseClick(form->btnEcrypt, Qt::LeftButton);
      EXPECT_TRUE(RunUntil([&] { return !summary.empty() && !form->Running(); }));
      EXPECT_EQ(form->lbSourceFiles->count(), 0) << "the encrypted file left the list";
      closed = true;
      return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(ChooseFromMenuBar("miTools", "miProjectEncryptFiles"));
    ASSERT_TRUE(RunUntil([&] { return closed; }));
    EXPECT_NE(summary.find("1 encrypted file(s) stored in the \"" + Site), std::string::npos) << summary;
  }

  // The address typed into the window's address box and Return pressed.
  void TypeAddress(const std::string& url) {
    TypeIntoAddressBox(*Window, url, [this](const std::function<bool()>& done) { return RunUntil(done); });
  }

  // The current tab's page text once it holds `wanted` (what it held last
  // when it never did).
  std::string PageTextOnce(const std::string& wanted) {
    std::string text;
    RunUntil([&] {
      if (!Frame().CurrentBrowserTab() || Host().Frames().empty()) return false;
      bool done = false;
      Host().CallFrame(Host().Frames()[0].Id, "text", [&](bool ok, const std::string& answer) {
        text = ok ? answer : std::string();
        done = true;
      });
      ProcessMessagesUntil([&] { return done; }, 10000);
      if (text.find(wanted) != std::string::npos) return true;
      ProcessMessagesUntil([] { return false; }, 100);
      return false;
    });
    return text;
  }

  // The password question answered: the URL it names noted, the password
  // typed and OK clicked.
  void AnswerPassword(const std::string& password, std::vector<std::string>& asked) {
    AnswerNextModal([password, &asked](QDialog& dialog) {
      auto* form = qobject_cast<TDecryptURLPasswordForm*>(&dialog);
      if (!form) {
        ADD_FAILURE() << "the password question was expected, not " << dialog.windowTitle().toStdString();
        return static_cast<int>(QDialog::Rejected);
      }
      asked.push_back(form->lblFileName->Caption().toStdString());
      QTest::keyClicks(form->editPassword, QString::fromStdString(password));
      QTest::mouseClick(form->btnOk, Qt::LeftButton);
      return form->result();
    });
  }

  // A real click on the current page's link whose text is `text` (its place
  // asked of the page).
  bool ClickLink(const std::string& text) {
    auto* view = qobject_cast<QWebEngineView*>(Host().Widget());
    if (!view || !view->focusProxy()) return false;
    QJsonObject place;
    bool answered = false;
    const QString wanted =
        QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral(
                               "(function(t){for(const a of document.querySelectorAll('a')){if(a.innerText.trim()===t){"
                               "const r=a.getBoundingClientRect();return JSON.stringify({x:r.left+r.width/2,"
                               "y:r.top+r.height/2});}}return '{}';})(%1[0])")
                               .arg(wanted);
    view->page()->runJavaScript(script, [&](const QVariant& result) {
      place = QJsonDocument::fromJson(result.toString().toUtf8()).object();
      answered = true;
    });
    if (!RunUntil([&] { return answered; }) || !place.contains("x")) return false;
    const double zoom = view->zoomFactor();
    const QPoint at(static_cast<int>(place["x"].toDouble() * zoom), static_cast<int>(place["y"].toDouble() * zoom));
    QTest::mouseMove(view->focusProxy(), at);
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, at);
    return true;
  }

  std::string Sources, Site;
  std::unique_ptr<testsupport::THttpPeer> Peer;
};

TEST_F(EncryptedPagesEndToEnd, EncryptOpenSwitchProjectAndBrowseTheShare) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  Window->resize(1000, 760);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));

  // The projects "Optics" and "Acoustics", made by the same user from a
  // second client; "Optics" opened.
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t optics = other.NewProject("Optics");
  const int32_t acoustics = other.NewProject("Acoustics");
  ASSERT_NE(optics, 0);
  ASSERT_NE(acoustics, 0);
  ASSERT_TRUE(OpenProject(optics));

  // Two runs of the dialog: a password page, then a page for the members of
  // the open project.
  ASSERT_NO_FATAL_FAILURE(EncryptThroughDialog(
      JoinPath(Sources, "secret.htm"), &TEncryptFilesForm::rdoPassword, "opt1cs", [](TEncryptFilesForm& form) {
        if (!EndToEndOnDisplay()) return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(300);  // painted
        const QImage picture = ScreenOf(form);
        SavePicture(picture, "encrypt-files-dialog.png");
        auto inShot = [&](const QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
        const QRgb base = form.lbSourceFiles->palette().color(QPalette::Base).rgb();
        // The listed source, the typed folder and the password's dots are drawn.
        EXPECT_GT(InkOnScreenBand(picture, inShot(form.lbSourceFiles).adjusted(2, 2, -2, -2), base), 40);
        EXPECT_GT(InkOnScreenBand(picture, inShot(form.editDest).adjusted(3, 3, -3, -3), base), 40);
        EXPECT_GT(InkOnScreenBand(picture, inShot(form.editPassword).adjusted(3, 3, -3, -3), base), 10);
        EXPECT_GT(InkOnScreenBand(picture, inShot(form.btnEcrypt), form.palette().color(QPalette::Window).rgb()), 40);
      }));
  ASSERT_NO_FATAL_FAILURE(EncryptThroughDialog(JoinPath(Sources, "members.htm"), &TEncryptFilesForm::rdoProjectUsers, ""));
  for (const char* name : {"secret.htm", "members.htm"}) {
    const std::string written = JoinPath(Site, name);
    std::ifstream in(written, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("<!--", 0), 0u) << name;
    EXPECT_EQ(bytes.find("Optics"), std::string::npos) << name << ": nothing of the page in the clear";
  }

  // The password page through the web server: a wrong password asks again.
  const std::string secretUrl = "qdl" + Peer->URL("/secret.htm");
  std::vector<std::string> asked;
  AnswerPassword("wrong!", asked);
  AnswerPassword("opt1cs", asked);
  ASSERT_NO_FATAL_FAILURE(TypeAddress(secretUrl));
  EXPECT_NE(PageTextOnce("Lens grinding 9K").find("Only for readers with the password."), std::string::npos);
  EXPECT_EQ(asked, (std::vector<std::string>{secretUrl, secretUrl}));
  EXPECT_TRUE(RunUntil([&] { return Host().Title() == "Optics notes"; })) << Host().Title();
  if (EndToEndOnDisplay()) {
    QWidget& view = *Host().Widget();
    QTest::qWait(500);  // painted
    const QImage picture = ScreenOf(*Window);
    SavePicture(picture, "encrypted-page.png");
    // The page's own colour fills the view, its white heading is drawn on it.
    const QRect inShot(view.mapTo(Window.get(), QPoint(0, 0)), view.size());
    const int area = inShot.width() * inShot.height();
    EXPECT_GT(PixelsOf(picture, inShot, [](QRgb c) { return c == kSecretBackground; }), area / 2);
    EXPECT_GT(PixelsOf(picture, QRect(inShot.topLeft(), QSize(inShot.width(), 80)),
                       [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }),
              100);
  }

  // The members' page as a local file, while "Optics" is open.
  const std::string membersUrl = "qdlfile://" + JoinPath(Site, "members.htm");
  ASSERT_NO_FATAL_FAILURE(TypeAddress(membersUrl));
  EXPECT_NE(PageTextOnce("For the project's members 6M").find("members 6M"), std::string::npos);

  // Another project open: the same page cannot be read.
  ASSERT_TRUE(OpenProject(acoustics));
  ASSERT_NO_FATAL_FAILURE(TypeAddress(membersUrl));
  EXPECT_EQ(PageTextOnce(kFailureText), kFailureText);
  EXPECT_EQ(asked.size(), 2u) << "no further question";

  // The share folder: its listing, a click into the folder with the hostile
  // name, a click on the file there.
  const std::string share = JoinPath(DataDir(), "Projects.QDL/Share");
  ASSERT_TRUE(ForceDirectories(JoinPath(share, kHostileFolder)));
  EndToEndWriteFile(JoinPath(JoinPath(share, kHostileFolder), kShareFile), kShareFileText);
  ASSERT_NO_FATAL_FAILURE(TypeAddress("qdlshare:/"));
  EXPECT_NE(PageTextOnce(kHostileFolder).find("File Folder"), std::string::npos);
  EXPECT_TRUE(RunUntil([&] { return Host().Title() == "Vendimar Server Share Folder: /"; })) << Host().Title();
  ASSERT_TRUE(ClickLink(kHostileFolder));
  const std::string folderTitle = std::string("Vendimar Server Share Folder: /") + kHostileFolder + "/";
  EXPECT_TRUE(RunUntil([&] { return Host().Title() == folderTitle; })) << Host().Title();
  EXPECT_NE(PageTextOnce(kShareFile).find("Up one level"), std::string::npos);
  if (EndToEndOnDisplay()) {
    QWidget& view = *Host().Widget();
    QTest::qWait(500);  // painted, pictures loaded
    const QImage picture = ScreenOf(*Window);
    SavePicture(picture, "share-folder.png");
    const QRect inShot(view.mapTo(Window.get(), QPoint(0, 0)), view.size());
    // A white page with the heading in black and the two rows' links in the
    // link colour.
    EXPECT_GT(PixelsOf(picture, inShot, [](QRgb c) { return c == 0xFFFFFFFF; }), inShot.width() * inShot.height() / 2);
    EXPECT_GT(PixelsOf(picture, QRect(inShot.topLeft(), QSize(inShot.width(), 60)),
                       [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }),
              100);
    EXPECT_GT(PixelsOf(picture, inShot, [](QRgb c) { return qBlue(c) > 160 && qRed(c) < 80 && qGreen(c) < 80; }), 50);
  }
  ASSERT_TRUE(ClickLink(kShareFile));
  EXPECT_EQ(PageTextOnce(kShareFileText), kShareFileText);
  EXPECT_NE(Host().URL().find("notes%20%231.txt"), std::string::npos) << Host().URL();
}

}  // namespace

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, EndToEndEngine()); }
