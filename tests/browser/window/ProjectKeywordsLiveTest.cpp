// The keyword library edited in the Project Manager rates the open pages
// again only when it is the open project's: another project's keywords are
// not what the open pages are rated for.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "ProjectsWindowLive.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "workspace/FProjectProps.h"

namespace {

// Edits the keywords of two projects through the properties dialog and records which keywords the
// viewer is asked to rate its pages for. A recorder replaces the viewer's AnalyseAllFrames
// callback, so the request is what gets tested, not its result. The project that is not open goes
// first and must leave the record empty; the open one follows and must fill it. Each edit waits
// for the keywords hook before the record is read.
constexpr const char* kPageUrl = "http://fake.test/optics/page";

class ProjectKeywordsLive : public TProjectsWindowLive {
 protected:
  ProjectKeywordsLive() : TProjectsWindowLive("project-keywords") {}

  // The project's "Properties..." from the Manager's tree, its keyword
  // library replaced by `keywords` and OK pressed; returns once the window
  // has heard the keywords.
  void EditKeywordsFromTheTree(int32_t project, const std::string& keywords) {
    TProjectsForm& f = *Manager();
    ASSERT_NO_FATAL_FAILURE(ClickNode(project));
    std::string heard;
    // Its address, together with this, forms the hook's key, so the removal below can rebuild the
    // same key without keeping the function.
    static const char kTag = 0;
    Window->Hooks().AddHook(hkProjectKeywords, MakeHookFn(this, &kTag, [&](int32_t, intptr_t, const std::string& text) {
                              heard = text;
                            }));
    // Set up before the menu item is chosen, because the dialog runs its own loop inside that
    // call.
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
      RunUntil([&] { return form.btnOk->isEnabled(); });
      form.editDescription->setFocus();
      form.editDescription->selectAll();
      QTest::keyClicks(form.editDescription, "Rated pages");
      form.memoKeywords->setFocus();
      form.memoKeywords->selectAll();
      QTest::keyClicks(form.memoKeywords, QString::fromStdString(keywords));
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // Passes on what the OK click decided instead of forcing an accepted result.
      return form.result();
    });
    ASSERT_NO_FATAL_FAILURE(ContextItem(f.tvProjects, f.menuProjectTreeview, f.miProjectProperties));
    EXPECT_EQ(ClearModalAnswers(), 0u) << "the dialog came";
    const bool announced = RunUntil([&] { return heard == keywords; });
    // Comes before the assertion, which leaves the method on failure, because the hook writes to
    // the local heard.
    Window->Hooks().RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
    ASSERT_TRUE(announced) << heard;
  }
};

TEST_F(ProjectKeywordsLive, OnlyTheOpenProjectsKeywordsRateTheOpenPagesAgain) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  const int32_t open = Window->CurrentProjectId();
  ASSERT_GT(open, 0);
  ASSERT_NE(open, Project) << "Beam is not the open project";
  TFakeFrame page;
  page.Title = "Optics notes";
  page.Text = "A page on glass and prisms.";
  FakeEngine.AddPage(kPageUrl, page);
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  ASSERT_NE(Window->Viewer()->GoUrl(kPageUrl, kGoNewTab), nullptr);
  std::vector<std::string> rated;
  // Captures the local list by reference, so it is taken out again at the end of the test.
  Window->Viewer()->AnalyseAllFrames = [&rated](TBrowserTabSheet&, const std::string& keywords) {
    rated.push_back(keywords);
  };

  ASSERT_NO_FATAL_FAILURE(EditKeywordsFromTheTree(Project, "glass"));
  // The message is evaluated only on failure, when the list has an entry for front() to return.
  EXPECT_TRUE(rated.empty()) << "Beam's keywords rated the open project's pages: " << rated.front();

  ASSERT_NO_FATAL_FAILURE(EditKeywordsFromTheTree(open, "prism"));
  ASSERT_FALSE(rated.empty()) << "the open project's new keywords rate its pages";
  // How often the pages are rated is left open, but a single "glass" among the entries would fail.
  for (const std::string& keywords : rated) EXPECT_EQ(keywords, "prism");
  Window->Viewer()->AnalyseAllFrames = nullptr;
}

}  // namespace
