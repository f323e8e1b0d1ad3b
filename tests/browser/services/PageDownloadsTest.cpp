// The engine's downloads as the user gets them, on the scripted fake of
// the engine: the save dialog (answered as a user would), the transfer
// list's entry and its Stop, the status line, and the file that appears
// under the chosen name only once it is whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "TempFolderTest.h"
#include "TestFiles.h"
#include "browser/services/PageDownloads.h"
#include "core/ErrorRec.h"
#include "core/records/DownloadStatus.h"
#include "platform/Messages.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

namespace fs = std::filesystem;

namespace {

class PageDownloads : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Errors.push_back(rec); });
    fDownloads = std::make_unique<TPageDownloads>(TPageDownloadPorts{
        [this] { return &List; }, [this](const std::string& text) { Status.push_back(text); }});
    fDownloads->SetTickInterval(10);
    Engine.SetDownloadHandler([this](const std::shared_ptr<IDownload>& download) {
      Seen.push_back(download);
      fDownloads->Handle(download);
    });
    Host = Engine.CreateHost(nullptr, nullptr, TDisplayMode::Tab);
  }
  void TearDown() override {
    Host.reset();
    fDownloads.reset();
    Engine.SetDownloadHandler(nullptr);
    SetThreadErrorHandler(nullptr);
    ClearModalAnswers();
  }
  // Serves the file under an address of its own and lets the host ask for it.
  void Fetch(const TFakeDownload& file, const std::string& name = "file.bin") {
    const std::string url = "http://fake.test/files/" + std::to_string(++fFiles) + "/" + name;
    Engine.AddDownload(url, file);
    Host->Navigate(TNavigateRequest{url, {}, {}});
  }
  bool Ended() {
    return ProcessMessagesUntil([&] { return !Seen.empty() && fDownloads->Running() == 0 && List.Count() == 0; },
                                5000);
  }

  TFakeEngine Engine;
  std::unique_ptr<IBrowserHost> Host;
  TDownloadStatus List;
  std::vector<std::string> Status;
  std::vector<TDoErrorRec> Errors;
  std::vector<std::shared_ptr<IDownload>> Seen;
  std::unique_ptr<TPageDownloads> fDownloads;
  int fFiles = 0;
};

}  // namespace

TEST_F(PageDownloads, TheFileChosenInTheDialogGetsTheBytesOnceWhole) {
  TFakeDownload file;
  file.Bytes = std::string(300000, 'x') + "end";
  file.Disposition = "attachment; filename=\"../../.profile\x01report.bin\"";
  std::string proposed;
  const fs::path chosen = fDir / "figures.bin";
  AnswerNextModal([&](QDialog& dialog) {
    // The server's hostile name is proposed as one safe base name.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) proposed = name->text().toStdString();
    return 0;
  });
  // The first dialog is dismissed: nothing is fetched, nothing listed.
  Fetch(file);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Seen.empty(); }, 5000));
  EXPECT_EQ(proposed, "profile report.bin");
  EXPECT_EQ(Seen.back()->State(), TDownloadState::Cancelled);
  EXPECT_EQ(List.Count(), 0);

  // Then saved: said while it runs, then in place.
  Seen.clear();
  AnswerNextFileDialog(chosen.string());
  Fetch(file);
  ASSERT_TRUE(ProcessMessagesUntil([&] {
    return !Seen.empty() && Seen.back()->State() == TDownloadState::Completed && List.Count() == 0;
  }, 5000));
  ASSERT_EQ(Status.size(), 2u);
  EXPECT_EQ(Status.front(), "Downloading figures.bin");
  EXPECT_EQ(ReadFile(chosen), file.Bytes);
  // No staging folder is left beside it.
  EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"figures.bin"});
  ASSERT_FALSE(Status.empty());
  EXPECT_EQ(Status.back(), "Download complete: " + chosen.string());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PageDownloads, ACutConnectionSaysWhyAndKeepsTheEarlierFile) {
  Write("figures.bin", "earlier");
  TFakeDownload file;
  file.Bytes = std::string(200000, 'c');
  file.CutHalfWay = true;
  // The dialog asks before the earlier file is replaced.
  AnswerNextFileDialog((fDir / "figures.bin").string());
  std::string asked;
  AnswerNextModal([&asked](QDialog& box) {
    asked = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Yes);
  });
  Fetch(file);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(asked, "figures.bin already exists.\nDo you want to replace it?");
  EXPECT_EQ(Seen.back()->State(), TDownloadState::Failed);
  EXPECT_EQ(ReadFile(fDir / "figures.bin"), "earlier");
  EXPECT_EQ(FolderEntries(fDir), std::vector<std::string>{"figures.bin"});
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, kPageDownloadFailed);
  EXPECT_NE(Errors[0].Text.find("Network disconnected"), std::string::npos) << Errors[0].Text;
  EXPECT_EQ(Status.back(), "Download failed: figures.bin (Network disconnected)");
}

TEST_F(PageDownloads, StopInTheTransferListEndsTheDownloadLeavingNothing) {
  TFakeDownload file;
  file.Endless = true;
  AnswerNextFileDialog((fDir / "stream.bin").string());
  Fetch(file);
  // Listed with its progress once bytes came.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return List.Count() == 1 && List.GetItem(0)->Done > 0; }, 5000));
  const TDownloadStatusRec& entry = *List.GetItem(0);
  EXPECT_EQ(entry.Kind, kPageDownloadKind);
  EXPECT_TRUE(List.HasActiveTransfers());
  EXPECT_EQ(entry.Text.rfind("Downloading stream.bin from fake.test - ", 0), 0u) << entry.Text;
  List.Cancel(entry.Owner);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Seen.back()->State(), TDownloadState::Cancelled);
  // Not listed again while the engine stops it.
  ProcessMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_TRUE(FolderEntries(fDir).empty());
  EXPECT_EQ(Status.back(), "Download stopped: stream.bin");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(PageDownloads, AFolderThatTakesNoFileIsToldAndTheDownloadRefused) {
  TFakeDownload file;
  file.Bytes = "bytes";
  // The dialog itself refuses a missing folder: here the folder goes
  // right after the choice.
  fs::create_directories(fDir / "going");
  AnswerNextModal([&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString((fDir / "going" / "x.bin").string()));
    static_cast<QDialog*>(files)->accept();
    fs::remove_all(fDir / "going");
    return int(QDialog::Accepted);
  });
  Fetch(file);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Seen.empty() && Seen.back()->State() != TDownloadState::Requested; },
                                   5000));
  EXPECT_EQ(Seen.back()->State(), TDownloadState::Cancelled);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, kPageDownloadNotSaved);
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(PageDownloads, SaveAsSavesThePageInTheFormatOfTheDialogsFilter) {
  TFakeFrame page;
  page.Title = "Lens coatings";
  page.Text = "Quarter wave layers";
  Engine.AddPage("http://fake.test/lens", page);
  Host->Navigate(TNavigateRequest{"http://fake.test/lens", {}, {}});
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Host->Frames().empty() && !Host->Busy(); }, 5000));
  // Web archive, complete page, HTML only: the dialog's filter in that order.
  const std::pair<int, const char*> choices[] = {{0, "archive"}, {1, "complete"}, {2, "only"}};
  for (const auto& [filter, name] : choices) {
    SCOPED_TRACE(name);
    std::string proposed;
    AnswerNextModal([&, filter = filter, name = name](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      proposed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString();
      files->selectNameFilter(files->nameFilters()[filter]);
      files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString((fDir / name).string()));
      static_cast<QDialog*>(files)->accept();
      return int(QDialog::Accepted);
    });
    const size_t before = Seen.size();
    ASSERT_TRUE(Host->ExecCommand(9));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Seen.size() > before && Seen.back()->State() == TDownloadState::Completed && fDownloads->Running() == 0; }, 5000));
    EXPECT_EQ(proposed, "Lens coatings.mht");
  }
  // A name typed without an extension gets its format's.
  EXPECT_NE(ReadFile(fDir / "archive.mht").find("MIME-Version"), std::string::npos);
  EXPECT_NE(ReadFile(fDir / "complete.htm").find("Quarter wave layers"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(fDir / "complete_files"));
  EXPECT_EQ(ReadFile(fDir / "only.htm").find("MIME-Version"), std::string::npos);
  EXPECT_NE(ReadFile(fDir / "only.htm").find("Quarter wave layers"), std::string::npos);
  EXPECT_EQ(FolderEntries(fDir), (std::vector<std::string>{"archive.mht", "complete.htm", "complete_files", "only.htm"}));
}
