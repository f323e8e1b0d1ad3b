// The history window's resource commands in the assembled main window,
// logged on as "admin" to the window's own server: a visit saved as a
// resource reaches the main window's properties dialog and is uploaded,
// and the stored resource's properties go back to the server. The resource
// manager's fetch of a URL comes later; here an uploader sends the page's
// bytes through the window's own client, so what arrives is the server's.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "HistoryWindowLive.h"
#include "browser/services/ResourceServices.h"
#include "browser/window/WindowServices.h"
#include "core/records/ResourceFields.h"
#include "rpc/ReplicatedCollection.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "server/ResourceStore.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FResourceProps.h"

namespace {

constexpr const char* kPulsedPage = "http://127.0.0.1/lasers/pulsed";
const std::string kPageBytes = "<html><body>Pulsed lasers</body></html>";

// Stands in for the resource manager: every URL is an HTML page, and its
// upload sends the page's bytes to the server through the window's client.
class TLoopbackUploader : public IResourceManager {
 public:
  explicit TLoopbackUploader(TBrowserClient*& client) : fClient(client) {}
  bool UploadFile(int32_t, const std::string&, const std::string&, uint32_t, const TEnumResource&,
                  const std::string&, const std::string&) override {
    return false;
  }
  bool GetURLFileType(const std::string& url, TUrlFileType& type) override {
    TypesAsked.push_back(url);
    type = {"text/html", ".html"};
    return true;
  }
  bool UploadURL(int32_t projectId, const std::string& url, const std::string& typeText, const TEnumResource& resource,
                 const std::string& categoryName, const std::string& password) override {
    if (!fClient) return false;
    Uploaded.push_back(url);
    Passwords.push_back(password);
    TEnumResource sent = resource;
    sent.Size = static_cast<int32_t>(kPageBytes.size());
    sent.TypeText = typeText;
    const uint32_t tag = NextRequestId();
    fClient->ResourcePut(tag, projectId, RecordText(sent), categoryName, 0);
    fClient->AsyncData(tag, kPageBytes);
    fClient->AsyncData(tag, "");
    return true;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}

  std::vector<std::string> TypesAsked, Uploaded, Passwords;

 private:
  TBrowserClient*& fClient;
};

class HistoryResourceLive : public THistoryWindowLive {
 protected:
  HistoryResourceLive() : THistoryWindowLive("history-resources") {}
  void TearDown() override {
    if (History())
      for (QMenu* menu : {Commands().menuUrls, Commands().menuBookmarks})
        if (menu) menu->hide();
    THistoryWindowLive::TearDown();
  }

  // The server's own rows of the project whose added name is `name`.
  std::vector<TEnumResource> ServerRows(const std::string& name) {
    std::vector<TEnumResource> rows;
    TBrowserServer& server = *Window->Server();
    for (int32_t id = 1; id <= 100; ++id) {
      TEnumResource r;
      const bool found =
          server.RunInThread([&]() -> int32_t { return server.ResourceStore().FindResource(Project, id, r); }) != 0;
      if (found && AddedFileName(r) == name) rows.push_back(r);
    }
    return rows;
  }

  TBrowserClient* Client = nullptr;
  TLoopbackUploader Uploader{Client};
};

}  // namespace

TEST_F(HistoryResourceLive, AVisitSavedAsAResourceIsFiledByTheDialogAndStored) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Client = Window->Client();
  Window->Services().SetResourcePorts(nullptr, &Uploader);
  Click(Roamrecorder());
  ASSERT_TRUE(HistoryShows());
  History()->resize(420, 500);
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
  ASSERT_TRUE(RunUntil([&] { return History()->vlbNavHistory->model()->rowCount() >= 3; }));
  ASSERT_NO_FATAL_FAILURE(ClickRow(History()->vlbNavHistory, "Pulsed lasers"));

  // The dialog the item opens is the main window's own.
  bool shown = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TResourcePropertiesForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    shown = true;
    EXPECT_EQ(form->windowTitle(), "Resource Properties");
    EXPECT_EQ(form->txtFileName->Caption(), "Pulsed lasers.html");
    EXPECT_EQ(form->editDescription->text(), "Pulsed lasers");
    EXPECT_TRUE(form->btnOpen->isHidden()) << "a saved page brings its own content";
    EXPECT_EQ(form->DestProjectId(), Project);
    QLineEdit* description = form->editDescription;
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description, "Pulse notes");
    QLineEdit* category = form->cbCategory->lineEdit();
    QTest::keyClick(category, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(category, "Saved pages");
    QTest::keyClicks(form->editPassword, "Pw4Page");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  QMenu* menu = RightClick(History()->vlbNavHistory, Commands().menuUrls);
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miUrlsSaveAsResource));
  ASSERT_TRUE(shown) << "the resource properties dialog";
  EXPECT_EQ(Uploader.TypesAsked, std::vector<std::string>{kPulsedPage});
  ASSERT_EQ(Uploader.Uploaded, std::vector<std::string>{kPulsedPage});
  EXPECT_EQ(Uploader.Passwords, std::vector<std::string>{"Pw4Page"}) << "the typed password goes with the upload";

  // The server stores it under the name it was added with, its source and
  // its category.
  std::vector<TEnumResource> rows;
  ASSERT_TRUE(RunUntil([&] {
    rows = ServerRows("Pulsed lasers.html");
    return !rows.empty();
  }));
  ASSERT_EQ(rows.size(), 1u);
  const TEnumResource stored = rows[0];
  EXPECT_EQ(stored.Description, "Pulse notes");
  EXPECT_EQ(ResourceSourceUrl(stored), kPulsedPage);
  EXPECT_NE(StoredFileName(stored), "Pulsed lasers.html") << "the server names its file itself";
  EXPECT_EQ(ContentSize(stored), static_cast<int64_t>(kPageBytes.size())) << "the page's bytes arrived";
  const TProjectCategoryRec* category = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    category = Session().Projects()->Switch.Lists().Categories->FindByName("Saved pages");
    return category != nullptr;
  }));
  EXPECT_EQ(stored.CategoryId, category->Id);

  // Its properties from the Contents tab: the dialog again, its description
  // changed there, the change the server's.
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabContents));
  QTreeWidgetItem* node = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    node = Node(History()->tvBookmarks, "Pulse notes");
    return node != nullptr;
  })) << "the stored resource arrives in the window";
  ASSERT_NO_FATAL_FAILURE(ClickNode(History()->tvBookmarks, node));
  shown = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TResourcePropertiesForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    shown = true;
    EXPECT_FALSE(form->cbProjects->isEnabled()) << "a stored resource stays in its project";
    EXPECT_TRUE(form->editPassword->isHidden());
    EXPECT_EQ(form->cbCategory->currentText(), "Saved pages");
    QLineEdit* description = form->editDescription;
    QTest::keyClick(description, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description, "Pulse notes, revised");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  menu = RightClick(History()->tvBookmarks, Commands().menuBookmarks);
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miBookmarkProperties));
  ASSERT_TRUE(shown) << "the resource properties dialog";
  ASSERT_TRUE(RunUntil([&] {
    rows = ServerRows("Pulsed lasers.html");
    return rows.size() == 1 && rows[0].Description == "Pulse notes, revised";
  }));
  EXPECT_EQ(rows[0].Id, stored.Id) << "updated in place";
  EXPECT_EQ(StoredFileName(rows[0]), StoredFileName(stored));
}
