// The project-aware box bound to the client's snippets and categories of an
// open project at a server in the test process: the pages it keeps from the
// collections' events, the events it ignores, the user's settings it takes,
// and the pictures it writes into the view folder.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SnippetDialogsLive.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "rpc/ReplicasCached.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPages.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/FBase.h"

using namespace snippetlive;

namespace {

std::string BoundPageText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SnippetBoxBinding : public TSnippetDialogTest {
 protected:
  // The administrator: the project opens for him (ann may only view it).
  void SetUp() override {
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
    ASSERT_TRUE(LogOnForSnippets(A, S, "admin", "secret", S.Lasers));
    A.Api.User = bookmarklive::LoggedOnUser(A);
    A.Api.Snippets.Acquire(S.Lasers, 0, Snippets);
    A.Api.Categories.Acquire(S.Lasers, Categories);
    ASSERT_TRUE(Pump([&] { return Snippets->IsComplete() && Categories->FindByName("Claims"); }));
    Box = std::make_unique<TZTWSnippetBox>(nullptr, A.Hub());
    Box->CreateManager(Folder, &A.Api);
    Box->BindProject(Snippets, Categories);
  }
  void TearDown() override {
    Box.reset();
    if (Snippets) A.Api.Snippets.Release(Snippets);
    if (Categories) A.Api.Categories.Release(Categories);
    TSnippetDialogTest::TearDown();
  }
  TSnippetManager& Manager() { return *Box->SnippetManager(); }
  std::string Page(int32_t category) { return BoundPageText(Manager().CategoryFileName(category)); }
  // A snippet of ann's in Lasers, the replica holding it.
  const TEnumSnippet* Add(int32_t category, const std::string& text) {
    Manager().AddSnippet(S.Lasers, category, {}, text, "http://127.0.0.1/x", "<P>" + text + "</P>", {},
                         kSnippetWhite, 5);
    const TEnumSnippet* found = nullptr;
    Pump([&] {
      for (const auto& snippet : Snippets->Items())
        if (snippet->Caption == text) found = snippet.get();
      return found != nullptr;
    });
    return found;
  }

  inline static const std::string Folder = "snippets-binding";
  TEnumSnippets2* Snippets = nullptr;
  TProjectCategories2* Categories = nullptr;
  TTargetManager Targets;
  std::unique_ptr<TZTWSnippetBox> Box;
};

TEST_F(SnippetBoxBinding, ChangesOfTheBoundSnippetsRewriteTheirCategoryPages) {
  const TEnumSnippet* added = Add(S.Optics, "Beam waist");
  ASSERT_NE(added, nullptr) << testing::PrintToString(A.Errors());
  EXPECT_TRUE(Pump([&] { return Page(S.Optics).find("Beam waist") != std::string::npos; }));
  EXPECT_EQ(Page(S.Claims).find("Beam waist"), std::string::npos);
  const int32_t id = added->Id;

  // A move during a bulk change: both pages stay until the change ends.
  const int32_t hook = static_cast<int32_t>(Snippets->HookId);
  A.Hub().FireFrom(Snippets, hook | ccBeginUpdate);
  EXPECT_EQ(Box->UpdateDepth(), 1);
  Manager().MoveSnippet(id, S.Lasers, S.Claims, {});
  ASSERT_TRUE(Pump([&] { return Snippets->FindById(id) && Snippets->FindById(id)->CategoryId == S.Claims; }));
  EXPECT_NE(Page(S.Optics).find("Beam waist"), std::string::npos) << "not written inside the bulk change";
  EXPECT_EQ(Page(S.Claims).find("Beam waist"), std::string::npos);
  A.Hub().FireFrom(Snippets, hook | ccEndUpdate);
  EXPECT_EQ(Box->UpdateDepth(), 0);
  EXPECT_EQ(Page(S.Optics).find("Beam waist"), std::string::npos);
  EXPECT_NE(Page(S.Claims).find("Beam waist"), std::string::npos);

  // Outside a bulk change a move rewrites both pages at once, and the view
  // of the old category is refreshed without asking: the move is ann's.
  std::vector<std::pair<int32_t, bool>> refreshed;
  Box->LoggedOnUserId = [&] { return A.Api.GetUserId(); };
  Box->RefreshCategoryView = [&](int32_t category, bool ask) { refreshed.emplace_back(category, ask); };
  Manager().MoveSnippet(id, S.Lasers, S.Optics, {});
  ASSERT_TRUE(Pump([&] { return Page(S.Optics).find("Beam waist") != std::string::npos; }));
  EXPECT_EQ(Page(S.Claims).find("Beam waist"), std::string::npos);
  EXPECT_EQ(refreshed, (std::vector<std::pair<int32_t, bool>>{{S.Claims, false}}));

  // Deleted, the snippet leaves its page.
  Manager().DeleteSnippet(id);
  EXPECT_TRUE(Pump([&] { return Page(S.Optics).find("Beam waist") == std::string::npos; }));
}

TEST_F(SnippetBoxBinding, EventsOfOtherListsAndAnUnboundBoxAreIgnored) {
  const std::string optics = Manager().CategoryFileName(S.Optics);
  ASSERT_TRUE(std::filesystem::exists(optics));
  std::filesystem::remove(optics);
  // Another project's snippets, and a category list of another project.
  TEnumSnippets2* archive = nullptr;
  TProjectCategories2* archiveCategories = nullptr;
  A.Api.Snippets.Acquire(S.Archive, 0, archive);
  A.Api.Categories.Acquire(S.Archive, archiveCategories);
  A.Hub().FireFrom(archive, static_cast<int32_t>(Snippets->HookId) | ccLoaded);
  A.Hub().FireFrom(archiveCategories, static_cast<int32_t>(Categories->HookId) | ccAdd);
  EXPECT_FALSE(std::filesystem::exists(optics));
  A.Hub().FireFrom(Categories, static_cast<int32_t>(Categories->HookId) | ccAdd);
  EXPECT_TRUE(std::filesystem::exists(optics)) << "the bound categories' event writes the pages";

  // Unbound, nothing is written.
  Box->BindProject(nullptr, nullptr);
  std::filesystem::remove(optics);
  A.Hub().FireFrom(Snippets, static_cast<int32_t>(Snippets->HookId) | ccLoaded);
  A.Hub().FireFrom(Categories, static_cast<int32_t>(Categories->HookId) | ccAdd);
  EXPECT_FALSE(std::filesystem::exists(optics));
  A.Api.Snippets.Release(archive);
  A.Api.Categories.Release(archiveCategories);
}

TEST_F(SnippetBoxBinding, TheUsersRecordChangeBringsItsSnippetSettings) {
  Box->ActivateBox(Targets);
  TEnumUser user = A.Api.User;
  user.SnippetConfig.WarningSize = 35;
  user.SnippetConfig.AnnotatePrompt = 1;
  user.SnippetConfig.DeactivateImageLinks = 1;
  A.Hub().Fire(hkCurrentUserChanged, reinterpret_cast<intptr_t>(&user));
  EXPECT_EQ(Box->WarningThreshold, 35);
  EXPECT_TRUE(Box->AnnotateOnAdd);
  EXPECT_FALSE(Box->QualifyImageLinks);
  Box->DeactivateBox();
}

TEST_F(SnippetBoxBinding, ThePicturesAreWrittenAndOneThatCannotBeIsReported) {
  const std::string folder = Manager().GetFolder();
  for (const auto& picture : snippet_pages::PictureFiles()) {
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(folder + picture.File))) << picture.File;
    EXPECT_FALSE(image.isNull()) << picture.File;
  }
  // A folder where a picture belongs: that one fails, the others are written again.
  for (const auto& picture : snippet_pages::PictureFiles()) std::filesystem::remove(folder + picture.File);
  std::filesystem::create_directory(folder + "delete.gif");
  std::string message;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) message = box->text().toStdString();
    return int(QMessageBox::Ok);
  });
  Box->WriteImageFiles();
  EXPECT_EQ(message.rfind("Failed to create required snippet file " + folder + "delete.gif.,", 0), 0u) << message;
  EXPECT_NE(message.find(",code="), std::string::npos) << message;
  for (const auto& picture : snippet_pages::PictureFiles())
    if (std::string(picture.File) != "delete.gif")
      EXPECT_TRUE(std::filesystem::is_regular_file(folder + picture.File)) << picture.File;
  std::filesystem::remove(folder + "delete.gif");
}

}  // namespace
