// The Domainsift window on a client logged on to the server in the test
// process: what its commands send once a question of theirs has closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FBase.h"
#include "workspace/FSiteItems.h"
#include "workspace/HistoryWindowPort.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;

// The main window's resource dialog: while it is open, `WhileOpen` moves
// the world; then it closes with OK on a new description.
struct TSiftDialogs : IHistoryWindowPort {
  std::function<void()> WhileOpen;
  void ToggleHistoryWindow() override {}
  bool EditBookmarkProperties(int32_t, const TEnumBookmark&, bool, bool, const std::string&) override { return false; }
  bool EditSnippetProperties(const TEnumSnippet&) override { return false; }
  bool EditResourceProperties(int32_t, TEnumResource& resource, bool, std::string&) override {
    if (WhileOpen) WhileOpen();
    resource.Description += " (calibrated)";
    return true;
  }
};

class DomainsiftLive : public historylive::THistoryLiveServer {
 protected:
  static void SetUpTestSuite() { StartSuiteServer("site-items-live"); }

  void TearDown() override {
    Form.reset();
    if (List) A.Api.Resources.Release(List);
    A.Disconnect();
    B.Disconnect();
    SetMainHub(nullptr);
    ClearModalAnswers();
  }

  // A (the administrator) and B (all rights on resources) in a new project,
  // B's resource from the page's site listed in A's Domainsift.
  void OpenOnBsResource(const std::string& project) {
    Project = AdminAndGuest(A, B, project, {pcProjectAccess, pcResources});
    ASSERT_GT(Project, 0);
    A.Api.User.Id = A.UserId;
    A.Api.CurrentProjectId = Project;
    A.Api.Permissions.Merge({A.UserId, Project, pcResources, prAll});
    SetMainHub(&A.Hub());
    A.Api.OpenProject(Project, 0x02);
    B.Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(A.Sync() && B.Sync());
    TEnumResource record;
    record.Description = "Spectrum";
    record.FileName = "spectrum.txt";
    SetAddedFileName(record, record.FileName);
    SetResourceSourceUrl(record, "http://127.0.0.1/docs/spectrum.txt");
    record.CreatorId = record.ModifierId = B.UserId;
    ResourceId = editrestest::UploadRecord(B, Project, record, editrestest::Compressed("lines"));
    ASSERT_GT(ResourceId, 0);
    A.Api.Resources.Acquire(Project, List);
    ASSERT_TRUE(Pump([&] { return List && List->IsComplete() && List->FindById(ResourceId, 0); }));
    Form = std::make_unique<TSiteItemsForm>(A.Api, &A.Hub());
    Form->Port = [this]() -> IHistoryWindowPort* { return &Dialogs; };
    Form->SetItems(Project, &Bookmarks, &Snippets, List);
    Form->SetPageUrl("http://127.0.0.1/docs/index.html");
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QApplication::setActiveWindow(Form.get());
    QTreeWidget* tree = Form->tvItems;
    ASSERT_TRUE(Pump([&] { return !tree->findItems("Spectrum", Qt::MatchExactly | Qt::MatchRecursive).isEmpty(); }));
    QTreeWidgetItem* node = tree->findItems("Spectrum", Qt::MatchExactly | Qt::MatchRecursive).first();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    ASSERT_EQ(tree->currentItem(), node);
  }

  TLiveClient A, B;
  int32_t Project = 0, ResourceId = 0;
  TEnumResources2* List = nullptr;
  TEnumBookmarks Bookmarks;
  TEnumSnippets Snippets;
  TSiftDialogs Dialogs;
  std::unique_ptr<TSiteItemsForm> Form;
};

// B deletes the resource for good while A's properties dialog is open: A
// is told it went, and nothing is stored for it.
TEST_F(DomainsiftLive, PropertiesOfAResourceDeletedWhileTheDialogIsOpenAreNotStored) {
  ASSERT_NO_FATAL_FAILURE(OpenOnBsResource("Sift"));
  Dialogs.WhileOpen = [this] {
    B.Api.ResourceDeletePend(Project, historylive::PackedIds({ResourceId}), 2);
    EXPECT_TRUE(B.Sync());
    EXPECT_TRUE(Pump([&] { return !List->FindById(ResourceId, 0); })) << "A hears of it while the dialog is open";
  };
  std::vector<std::string> told;
  AnswerNextModal([&told](QDialog& box) {
    told.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return static_cast<int>(QMessageBox::Ok);
  });
  Form->miItemsProperties->trigger();
  EXPECT_EQ(told, std::vector<std::string>{"'Spectrum' was deleted by another user"});
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty()) << "no update the server had to refuse";
  EXPECT_EQ(List->FindById(ResourceId, 0), nullptr) << "not stored again";
}

}  // namespace
