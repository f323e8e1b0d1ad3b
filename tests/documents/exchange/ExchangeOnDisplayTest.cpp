// The export dialog and the briefcase window on a real X display (CTest
// label xvfb), against the project server in the test process: captured
// into test-artefacts and probed where their controls and rows are.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "ExchangeLive.h"
#include "OnDisplayShots.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FBriefcase.h"
#include "documents/exchange/FExportProject.h"
#include "ui/adapters/BriefcaseRVProxy.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CTipBox.h"

namespace exchangeondisplay {

using namespace exchangelive;

using ondisplay::Capture;
using ondisplay::Colours;
using ondisplay::CountPixels;
using ondisplay::OnDisplay;
using ondisplay::SaveArtefact;

bool Dark(QRgb c) { return qGray(c) < 110; }

// A child's rectangle in its window's coordinates.
QRect InWindow(const QWidget* child, const QWidget* window) {
  return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

class NoJobs : public IExportJobs {
 public:
  bool ExportProjectToFile(int32_t, uint32_t, const std::string&, double, const std::string&, const std::string&,
                           const std::string&) override {
    return false;
  }
  bool ExportProjectToEmail(int32_t, uint32_t, double, const std::string&, const std::string&,
                            const std::string&) override {
    return false;
  }
};

class ExchangeOnDisplay : public TExchangeLive {
 protected:
  void SetUp() override {
    if (!OnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
    ASSERT_TRUE(LogOn());
  }
};

TEST_F(ExchangeOnDisplay, ExportDialogShowsTheDestinationTheProposedFileAndTheSizes) {
  TExportForm form(Api());
  form.SetProject(Lens);
  ASSERT_TRUE(Pump([&] { return form.LimitsRequestId() == 0; }));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage shot = Capture(form);
  SaveArtefact(shot, "export-dialog.png");
  ASSERT_EQ(shot.size(), form.size());

  // The file box holds the proposed name; the password box, greyed, nothing.
  const QRect file = InWindow(form.editExportFile, &form).adjusted(4, 4, -4, -4);
  EXPECT_GT(CountPixels(shot, file, Dark), 60) << "the proposed file's path";
  const QRect password = InWindow(form.edtProjectPassword, &form).adjusted(4, 4, -4, -4);
  EXPECT_EQ(CountPixels(shot, password, Dark), 0) << "no password while encryption is off";
  // Captions of the destination, the include boxes and the size labels are drawn.
  for (QWidget* w : std::initializer_list<QWidget*>{form.rdoExportProject, form.rdoEmailProject, form.chkIncludeSnippets,
                                                    form.chkIncludeResources, form.lblSnippetSize, form.lblResourceSize,
                                                    form.btnOk})
    EXPECT_GT(CountPixels(shot, InWindow(w, &form), Dark), 10) << w->objectName().toStdString();
  // The briefcase panel is not shown: its part of the window stays empty.
  EXPECT_FALSE(form.panelbriefcase->isVisible());
  EXPECT_GT(InWindow(form.panelnormal, &form).top(), InWindow(form.grpExportDestination, &form).bottom());
}

TEST_F(ExchangeOnDisplay, BriefcaseWindowShowsTheCopiesUnderTheirServer) {
  NoJobs jobs;
  TBriefcaseForm form(Api(), &jobs);
  TBriefcaseItem folder;
  folder.Id = 990101;
  folder.OwnerUserId = Client->UserId;
  folder.SourceServerGUID = HomeServer();
  folder.SourceProjectName = "Home Server Briefcase";
  PutOnServer(folder);
  TBriefcaseItem lens = NewCopy("Lens");
  lens.LastJournalExport = 46005.5;
  PutOnServer(lens);
  PutOnServer(NewCopy("Atlas"));
  ASSERT_TRUE(Pump([&] { return form.Adapter().Model().Enumerate().size() == 2; }));
  form.resize(620, 380);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage shot = Capture(form);
  SaveArtefact(shot, "briefcase-window.png");
  ASSERT_EQ(shot.size(), form.size());

  const TReportModel& model = form.Adapter().Model();
  const QModelIndex group = model.index(0, 0);
  ASSERT_EQ(group.data().toString().toStdString(), "Home Server Briefcase");
  const QWidget* viewport = form.rvBriefcases->viewport();
  auto onScreen = [&](const QModelIndex& index) {
    return form.rvBriefcases->visualRect(index).translated(viewport->mapTo(&form, QPoint(0, 0)));
  };
  // The group line's caption, each row's picture and its name.
  const QRect line = onScreen(group);
  EXPECT_GT(CountPixels(shot, QRect(line.left(), line.top(), viewport->width() / 2, line.height()), Dark), 30)
      << "the group caption";
  for (const void* rec : model.Enumerate()) {
    const QRect picture = onScreen(model.IndexOf(rec, 0));
    const QRect name = onScreen(model.IndexOf(rec, 1));
    EXPECT_GT(CountPixels(shot, picture, [](QRgb c) { return qGray(c) < 200; }), 40) << "picture " << kBriefcaseImage;
    EXPECT_GT(CountPixels(shot, name, Dark), 15) << "the project's name";
  }
  const QRect saved = onScreen(model.IndexOf(form.Adapter().Data()->ItemById(lens.Id), 2));
  EXPECT_GT(CountPixels(shot, saved, Dark), 30) << "the time the changes were saved";
  // The tip box and the button bar.
  EXPECT_GT(Colours(shot, InWindow(form.tbBriefcase, &form)), 4);
  EXPECT_GT(CountPixels(shot, InWindow(form.btnExport, &form), Dark), 20);
}

}  // namespace exchangeondisplay
