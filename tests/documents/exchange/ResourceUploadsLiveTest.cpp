// Uploads through the real upload operations into a live server: a file, a
// URL fetched from a loopback HTTP server, a stream and an edited copy; the
// refusals posted before a job exists; deleting resources after the
// question. A second client reads what was stored.
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "UploadsLiveFixture.h"
#include "core/FileUtils.h"
#include "core/JpegUtils.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/UploadRecord.h"
#include "platform/Paths.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/FBase.h"

namespace uploadslive {
namespace {

// Sends files, URLs, streams and edited copies through Uploads and compares what the jobs did with
// what the server kept. Steps records the uploads started and the edits ended, Failures collects
// errors that are posted and must be waited for with Arrived, and ReadByAnotherClient lists the
// stored rows. Calls that fail before anything runs may instead leave their error with the caller
// or show a box, and the tests keep these ways apart. The helpers supply source files, a blocked
// temporary folder and a port that never answers. Answers to boxes are queued before the call that
// opens them.
std::string NewFileWith(const std::string& name, const std::string& bytes) {
  const std::string folder = testsupport::NewTempFolder("upload-src");
  const std::string path = folder + "/" + name;
  TFileStream out(path, TFileStream::Create);
  out.Write(bytes.data(), bytes.size());
  return path;
}

// Folders and pipes count as well; it is enough that stat succeeds.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The bytes of a small bitmap file.
std::string BitmapBytes(int width, int height) {
  // Encoded in memory as a real image file, because the upload has to decode it for the thumbnail.
  // The buffer writes straight into bytes, which is complete when save returns.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

// Returns a pointer into rows, so the caller must keep that vector alive and unchanged while using
// it. With several matches the first wins; without one the result is null.
const TEnumResource* Named(const std::vector<TEnumResource>& rows, const std::string& name) {
  for (const TEnumResource& r : rows)
    if (ResourceFileName(r) == name) return &r;
  return nullptr;
}

// The private temporary folder made unusable while it lives: a file stands
// in its place.
class TBlockedTempFolder {
 public:
  // fAside is built from fTemp, so fTemp has to stay declared first. The checks are EXPECT because
  // gtest's ASSERT cannot be used in a constructor.
  TBlockedTempFolder() : fTemp(TempDir()), fAside(fTemp + "-aside") {
    EXPECT_EQ(std::rename(fTemp.c_str(), fAside.c_str()), 0);
    // The stream ends with the constructor but the file stays. With a plain file at this path,
    // creating anything below it fails with "Not a directory".
    TFileStream blocker(fTemp, TFileStream::Create);
  }
  ~TBlockedTempFolder() {
    // The blocking file has to go first, since a folder cannot be renamed onto a plain file.
    std::remove(fTemp.c_str());
    EXPECT_EQ(std::rename(fAside.c_str(), fTemp.c_str()), 0);
  }

 private:
  std::string fTemp, fAside;
};

// A loopback port that takes connections and never answers.
class TSilentServer {
 public:
  // The port in the address is left 0, so the system picks a free one and getsockname reads it
  // back. Connections complete through the listen queue although accept is never called, which
  // leaves a client waiting for an answer. If a step fails, Port() stays 0.
  TSilentServer() {
    fSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fSocket, 4) == 0 &&
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      fPort = ntohs(address.sin_port);
  }
  // Gives up the port as well; one test uses that to get an address where connecting is refused.
  ~TSilentServer() { ::close(fSocket); }
  std::string URL() const { return fmt::format("http://127.0.0.1:{}/quiet.pdf", fPort); }
  int Port() const { return fPort; }

 private:
  int fSocket = -1;
  int fPort = 0;
};

}  // namespace

// The pattern gives just a name and a description. Type, application and icon must be filled in by
// the upload, and the row is stored under the pattern's name, not the name on disk.
TEST_F(UploadsLive, AFileIsStoredUnderItsCompletedRecordInTheNamedCategory) {
  const std::string file = NewFileWith("on disk.txw", "document body");
  TEnumResource pattern;
  SetStoredFileName(pattern, "Lens report.txw");
  pattern.Description = "the report";
  // Flags are 0, so the job has no claim on the file, and the category is given by a name the
  // project does not have yet.
  ASSERT_TRUE(Uploads.UploadFile(Project, file, "", 0, pattern, "Optics"));

  ASSERT_EQ(Steps.Started.size(), 1u);
  const TStartedUpload& job = Steps.Started[0];
  EXPECT_EQ(job.LocalFile, file);
  EXPECT_TRUE(job.MadeFile.empty()) << "the caller's file is not the job's to delete";
  EXPECT_NE(job.TransferFile.find("KVR"), std::string::npos);
  EXPECT_EQ(job.Bytes, "document body");
  EXPECT_TRUE(Exists(file));

  const std::vector<TEnumResource> rows = ReadByAnotherClient();
  const TEnumResource* stored = Named(rows, "Lens report.txw");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->TypeText, kProjectDocumentType);
  EXPECT_EQ(stored->Application, kProjectDocumentEditor);
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(ResourceIconBytes(*stored).substr(1, 3), "PNG");
  EXPECT_EQ(stored->Description, "the report");
  EXPECT_GT(stored->CategoryId, 0) << "the category was added before the upload";
  EXPECT_EQ(StoredContent(*stored), "document body");

  // A copy made for the upload in the private temporary folder goes with
  // the job; the same flags on the user's own file leave it alone.
  const std::string copy = CreateUniqueTempFile("page.html");
  ASSERT_TRUE(Uploads.UploadFile(Project, copy, "", kUploadFetchedFlags, {}, ""));
  // Same flags as the line before. Only the place of the file differs, and that decides whether
  // MadeFile is set.
  ASSERT_TRUE(Uploads.UploadFile(Project, file, "", kUploadFetchedFlags, {}, ""));
  ASSERT_EQ(Steps.Started.size(), 3u);
  EXPECT_EQ(Steps.Started[1].MadeFile, copy);
  EXPECT_TRUE(Steps.Started[2].MadeFile.empty());
  EXPECT_TRUE(Exists(file));
}

// Missing paths, folders and pipes are turned away with one posted error each and no job.
TEST_F(UploadsLive, WhatIsNoRegularFileIsRefusedBeforeAnyJob) {
  const std::string folder = testsupport::NewTempFolder("upload-refusals");
  const std::string fifo = folder + "/pipe";
  // Opening a pipe for reading would wait for a writer, so it has to be recognised by its type
  // before it is opened.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = folder + "/gone.pdf";
  struct TCase {
    std::string File, Text;
  };
  // The 2 in the first text is the system's error number for a missing file.
  std::vector<TCase> cases = {
      {missing, fmt::format("Unable to locate file \"{}\" (2)", missing)},
      {folder, fmt::format("\"{}\" is not a valid file", folder)},
      {fifo, fmt::format("\"{}\" is not a valid file", fifo)},
  };
  // A regular file nobody may read, not even the owner of every file (the
  // tests may run as root, whom file modes do not stop).
  const std::string unreadable = "/proc/sys/vm/drop_caches";
  struct stat info {};
  // Added only where the file exists, is regular and refuses to open, so a system without it still
  // runs the other three cases.
  if (::stat(unreadable.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      !TFileStream(unreadable, TFileStream::OpenRead).IsOpen())
    cases.push_back({unreadable, fmt::format("Unable to upload file \"{}\" (Permission denied)", unreadable)});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // Failures keeps growing over the loop, so the wait is for one more than before and the newest
    // error is checked.
    const size_t before = Failures.Errors.size();
    EXPECT_FALSE(Uploads.UploadFile(Project, c.File, "", 0, {}, ""));
    ASSERT_TRUE(Failures.Arrived(before + 1));
    EXPECT_EQ(Failures.Errors.back().Code, kUploadFileFailed);
    EXPECT_EQ(Failures.Errors.back().Text, c.Text);
    // Job 0 tells that the error belongs to no upload job.
    EXPECT_EQ(Failures.Jobs.back(), 0) << "posted without a job";
  }
  EXPECT_TRUE(Steps.Started.empty());
}

// The four record fields of an upload from a URL travel through the server
// to another client: the added name, the icon, the source URL, the thumbnail.
TEST_F(UploadsLive, AFetchedBitmapKeepsItsNameIconSourceAndThumbnailForOtherClients) {
  const std::string site = testsupport::NewTempFolder("upload-site");
  const std::string bitmap = BitmapBytes(240, 60);
  {
    // The inner block closes the stream, so the whole file is on disk before the HTTP server can
    // be asked for it.
    TFileStream out(site + "/lens.bmp", TFileStream::Create);
    out.Write(bitmap.data(), bitmap.size());
  }
  testsupport::THttpPeer peer(site);
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TEnumResource pattern;
  SetStoredFileName(pattern, "lens.bmp");
  pattern.Description = "lens picture";
  // The added name is set beside the stored name because the server replaces the latter; the added
  // one is how other clients still see "lens.bmp".
  SetAddedFileName(pattern, "lens.bmp");
  // Returns 0 when the fetch has started, the reverse of UploadFile, which returns true on
  // success.
  ASSERT_EQ(Uploads.UploadURL(Project, peer.URL("/lens.bmp"), "", pattern, ""), 0);
  ASSERT_EQ(Writer.Api.Transfers.Count(), 1);
  EXPECT_EQ(Writer.Api.Transfers.GetItem(0)->Text, "Downloading resource lens.bmp");
  // The download runs while messages are processed, so the upload job appears later than the
  // transfer entry.
  ASSERT_TRUE(Pump([&] { return !Steps.Started.empty(); }));
  const TStartedUpload& job = Steps.Started[0];
  EXPECT_EQ(job.Flags, kUploadFetchedFlags);
  // The upload reads the fetched file itself, and that file is also the job's to delete.
  EXPECT_EQ(job.LocalFile, job.MadeFile);
  // rfind with position 0 tests a prefix: the fetched file must lie under the private temporary
  // folder.
  EXPECT_EQ(job.MadeFile.rfind(TempDir(), 0), 0u) << job.MadeFile;
  EXPECT_FALSE(Exists(job.MadeFile));
  EXPECT_EQ(Uploads.FetchCount(), 0u);
  EXPECT_EQ(Writer.Api.Transfers.Count(), 0);

  const std::vector<TEnumResource> rows = ReadByAnotherClient();
  // Found by its visible name, although the stored name checked below is a different one.
  const TEnumResource* stored = Named(rows, "lens.bmp");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(AddedFileName(*stored), "lens.bmp");
  EXPECT_NE(StoredFileName(*stored), "lens.bmp") << "the server keeps its own name";
  EXPECT_EQ(ResourceSourceUrl(*stored), peer.URL("/lens.bmp"));
  EXPECT_FALSE(ResourceIconBytes(*stored).empty());
  QImage thumbnail;
  ASSERT_TRUE(thumbnail.loadFromData(QByteArray::fromStdString(ResourceThumbnail(*stored)), "JPEG"));
  EXPECT_EQ(thumbnail.width(), kUploadThumbnailWidth);
  // The bitmap is 240 by 60, four times as wide as high, so a height of 30 goes with a width of
  // 120.
  EXPECT_EQ(thumbnail.height(), 30);
  EXPECT_EQ(StoredContent(*stored), bitmap);
}

// The fetches start well and fail later, so the errors are posted and UploadURL still returns 0.
// An empty answer and a missing page have different codes.
TEST_F(UploadsLive, AFetchThatBringsNothingUsableStoresNothingAndSaysWhy) {
  const std::string site = testsupport::NewTempFolder("upload-site-missing");
  testsupport::THttpPeer peer(site);
  ASSERT_TRUE(peer.Started()) << peer.Error();
  // 61 characters, too long for the message. The expected text keeps the last 40, ten of the p's
  // and the 30 characters after them, behind three dots.
  const std::string longPath = "/" + std::string(30, 'p') + "/deeper/still/missing-file.pdf";
  struct TCase {
    std::string Path;
    uint16_t Code;
    std::string Text;
  } cases[] = {
      {"/data?size=0", kUrlEmpty, "Cannot download requested file /data?size=0 from 127.0.0.1"},
      {"/gone.pdf", kUrlDownloadFailed,
       "Unable to download requested file /gone.pdf from 127.0.0.1 (requested resource not found)"},
      {longPath, kUrlDownloadFailed,
       "Unable to download requested file ..." + longPath.substr(longPath.size() - 40) +
           " from 127.0.0.1 (requested resource not found)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const size_t before = Failures.Errors.size();
    ASSERT_EQ(Uploads.UploadURL(Project, peer.URL(c.Path), "", {}, ""), 0);
    ASSERT_TRUE(Failures.Arrived(before + 1));
    EXPECT_EQ(Failures.Errors.back().Code, c.Code);
    EXPECT_EQ(Failures.Errors.back().Text, c.Text + "\r\n\r\n" + kUrlNotAvailableText);
    EXPECT_EQ(Uploads.FetchCount(), 0u);
  }
  // Data that cannot be kept: the private temporary folder is blocked by a
  // file once the fetch has started.
  TEnumResource pattern;
  SetStoredFileName(pattern, "ten.bin");
  // Started while the folder is still usable; the ten bytes arrive once it is blocked, so it is
  // the saving that fails and not the start.
  ASSERT_EQ(Uploads.UploadURL(Project, peer.URL("/data?size=10"), "", pattern, ""), 0);
  {
    TBlockedTempFolder blocked;
    // The wait stands inside the block because the folder must stay blocked until the data has
    // arrived. The loop left three errors, so this is the fourth.
    ASSERT_TRUE(Failures.Arrived(std::size(cases) + 1));
  }
  EXPECT_EQ(Failures.Errors.back().Code, kSaveContentFailed);
  EXPECT_EQ(Failures.Errors.back().Text, "Unable to save content to file 'ten.bin' (Not a directory)");
  EXPECT_EQ(Uploads.FetchCount(), 0u);

  EXPECT_TRUE(Steps.Started.empty());
  EXPECT_TRUE(ReadByAnotherClient().empty());
}

// Here the result is not 0 and the error is left in LastErr for the caller. No fetch and no
// transfer entry may remain.
TEST_F(UploadsLive, AFetchThatCannotStartIsLeftAsTheCallersError) {
  struct TCase {
    std::string Url;
    uint16_t Code;
    std::string Text;
  } cases[] = {
      {"no address at all", kUrlInvalid, "Unable to retrieve URL 'no address at all' (invalid format)"},
      {"res://module/picture.png", kUrlFetchFailed,
       "Unable to retrieve URL 'res://module/picture.png' (protocol unknown)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Url);
    // Emptied so that the error read below can only come from this call.
    ClearLastErr();
    EXPECT_NE(Uploads.UploadURL(Project, c.Url, "", {}, ""), 0);
    EXPECT_EQ(LastErr().Code, c.Code);
    EXPECT_EQ(LastErr().Text, c.Text);
    EXPECT_EQ(Uploads.FetchCount(), 0u);
    EXPECT_EQ(Writer.Api.Transfers.Count(), 0);
  }
}

TEST_F(UploadsLive, AFetchStoppedFromTheTransferListEndsWithNothingStored) {
  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TEnumResource pattern;
  SetStoredFileName(pattern, "slow.bin");
  ASSERT_EQ(Uploads.UploadURL(Project, peer.URL("/slow"), "", pattern, ""), 0);
  // Some bytes arrive: the entry shows progress.
  ASSERT_TRUE(Pump([&] { return Writer.Api.Transfers.Count() == 1 && Writer.Api.Transfers.GetItem(0)->Done > 0; }));
  Writer.Api.Transfers.Cancel(Writer.Api.Transfers.GetItem(0)->Owner);
  // Checked without pumping: the fetch and its entry are gone when Cancel returns.
  EXPECT_EQ(Uploads.FetchCount(), 0u);
  EXPECT_EQ(Writer.Api.Transfers.Count(), 0);
  EXPECT_TRUE(Writer.Sync());
  EXPECT_TRUE(Steps.Started.empty());
  // A stop by the user is not a failure, so nothing is posted.
  EXPECT_TRUE(Failures.Errors.empty());
}

// UploadStream writes the stream to a file in the temporary folder and uploads that. The names in
// the record may suggest where the file goes, but must not lead out of the folder.
TEST_F(UploadsLive, AStreamIsUploadedFromItsStartThroughAFileOfItsOwn) {
  TMemoryStream source;
  const std::string bytes(10000, 'z');
  source.Write(bytes.data(), bytes.size());  // left at its end
  TEnumResource pattern;
  // Of this path only the last part may be used, which gives "stream.dat" in the folder.
  SetStoredFileName(pattern, "../../stream.dat");
  ASSERT_EQ(Uploads.UploadStream(Project, source, "pw12", pattern, ""), 0);
  ASSERT_EQ(Steps.Started.size(), 1u);
  const TStartedUpload& job = Steps.Started[0];
  // The stream stood at its end after writing, so getting all 10000 bytes shows that it was
  // rewound first.
  EXPECT_EQ(job.Bytes, bytes);
  EXPECT_EQ(job.Password, "pw12");
  EXPECT_EQ(job.Flags, kUploadFetchedFlags);
  EXPECT_EQ(ExtractFileDir(job.MadeFile), TempDir()) << "one safe name inside the private folder";
  EXPECT_EQ(ExtractFileName(job.MadeFile), "stream.dat");
  EXPECT_FALSE(Exists(job.MadeFile));

  // A record whose added name is a path elsewhere: the job ends deleting
  // only the copy it made.
  const std::string outside = NewFileWith("keep.txt", "not the job's");
  // The added name is now a full path to an existing file. Using it as it stands would overwrite
  // that file and delete it when the job ends.
  SetAddedFileName(pattern, outside);
  ASSERT_EQ(Uploads.UploadStream(Project, source, "", pattern, ""), 0);
  ASSERT_EQ(Steps.Started.size(), 2u);
  EXPECT_EQ(ExtractFileDir(Steps.Started[1].MadeFile), TempDir());
  EXPECT_FALSE(Exists(Steps.Started[1].MadeFile));
  EXPECT_TRUE(Exists(outside));
}

TEST_F(UploadsLive, AStreamWithNowhereToGoIsReported) {
  TMemoryStream source;
  source.Write("abc", 3);
  TEnumResource pattern;
  SetStoredFileName(pattern, "blocked.txt");
  int result = 0;
  {
    // Blocked just for the call itself; the folder is back before the test waits for the error.
    TBlockedTempFolder blocked;
    result = Uploads.UploadStream(Project, source, "", pattern, "");
  }
  // 1 stands for failure, and the error is posted as well, so the caller need not report it.
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(Failures.Arrived());
  EXPECT_EQ(Failures.Errors[0].Code, kStreamFileFailed);
  // Checks the beginning only, up to the parenthesis where the reason starts.
  EXPECT_EQ(Failures.Errors[0].Text.rfind("Unable to create file for retrieving data (", 0), 0u)
      << Failures.Errors[0].Text;
  EXPECT_TRUE(Steps.Started.empty());
}

// Uploads from a second copy, so the user can go on editing the first. The edit is noted as ended
// for its resource while its lock flag is kept from the upload job.
TEST_F(UploadsLive, AnEditedCopyIsUploadedWhileTheEditKeepsItsLock) {
  const std::string local = NewFileWith("lens.txt", "edited text");
  TEditedCopy edit;
  edit.ProjectId = Project;
  edit.Resource.Id = 77;
  // The two names differ on purpose: the uploaded copy has to take the added name "lens.txt" and
  // not the server's "res1234.dat".
  SetStoredFileName(edit.Resource, "res1234.dat");
  SetAddedFileName(edit.Resource, "lens.txt");
  edit.LocalFile = local;
  edit.Password = "pw12";
  edit.Category = "Optics";
  // Of these flags only 0x01 may reach the upload. A job that carried the lock flag would take
  // over a lock the edit still holds.
  edit.Flags = kEditJobHoldsLock | 0x01;
  ASSERT_TRUE(Uploads.UploadEditedCopy(edit));
  ASSERT_EQ(Steps.Ended.size(), 1u);
  EXPECT_EQ(Steps.Ended[0], std::make_pair(Project, 77));
  ASSERT_EQ(Steps.Started.size(), 1u);
  const TStartedUpload& job = Steps.Started[0];
  EXPECT_EQ(job.Flags, 0x01u) << "the lock stays with the edit";
  EXPECT_NE(job.LocalFile, local);
  EXPECT_EQ(ExtractFileName(job.LocalFile), "lens.txt");
  EXPECT_EQ(job.Bytes, "edited text");
  // "edited text" has 11 characters; the size comes from the file, as the record given here had
  // none set.
  EXPECT_EQ(job.Resource.Size, 11);
  EXPECT_EQ(job.Password, "pw12");
  EXPECT_EQ(job.Category, "Optics");
  EXPECT_TRUE(Exists(local)) << "the edit's own copy stays";

  // A local file that is gone: the call returns false, posts an error and starts no second upload.
  edit.LocalFile = local + ".gone";
  EXPECT_FALSE(Uploads.UploadEditedCopy(edit));
  ASSERT_TRUE(Failures.Arrived());
  EXPECT_EQ(Failures.Errors[0].Code, kEditedCopyFailed);
  EXPECT_EQ(Failures.Errors[0].Text,
            fmt::format("Unable to upload file \"{}\" (No such file or directory)", edit.LocalFile));
  EXPECT_EQ(Steps.Started.size(), 1u);
}

TEST_F(UploadsLive, AUrlsTypeComesFromItsAnswerOrItsName) {
  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  std::string extension, type;
  // Answered: the box closes by itself.
  ASSERT_TRUE(Uploads.GetURLFileType(peer.URL("/html?b=hello"), extension, type));
  EXPECT_EQ(type, "text/html");
  EXPECT_EQ(extension, ".html");
  // Not 200: no type, no box left.
  EXPECT_FALSE(Uploads.GetURLFileType(peer.URL("/missing"), extension, type));
  EXPECT_EQ(type, "");
  // A file URL goes by its name without asking anyone.
  ASSERT_TRUE(Uploads.GetURLFileType("file:///a/b.pdf", extension, type));
  EXPECT_EQ(extension, ".pdf");
  EXPECT_EQ(type, "application/pdf");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// Errors reported on this thread while it lives.
class TReportedErrors {
 public:
  TReportedErrors() {
    SetThreadErrorHandler([this](const TDoErrorRec& error) { Errors.push_back(error); });
  }
  ~TReportedErrors() { SetThreadErrorHandler(nullptr); }
  std::vector<TDoErrorRec> Errors;
};

// A 404 means the server was reached and gave an answer, so the call returns false without an
// error. A connection that fails is reported once.
TEST_F(UploadsLive, OnlyAFailedDownloadOfTheTypeIsReported) {
  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  // A port nobody listens on any more.
  int closedPort = 0;
  {
    // Binding gives a port that was free a moment ago, and the end of the block closes it, so
    // connecting is refused at once instead of running into a time limit.
    TSilentServer gone;
    closedPort = gone.Port();
  }
  TReportedErrors reported;
  std::string extension, type;
  EXPECT_FALSE(Uploads.GetURLFileType(peer.URL("/missing"), extension, type));
  // The text after the check is evaluated only if the check fails, when Errors has a first
  // element.
  EXPECT_TRUE(reported.Errors.empty()) << "a 404 is an answer, not a failure: " << reported.Errors[0].Text;
  EXPECT_FALSE(Uploads.GetURLFileType(fmt::format("http://127.0.0.1:{}/a.pdf", closedPort), extension, type));
  ASSERT_EQ(reported.Errors.size(), 1u);
  EXPECT_EQ(reported.Errors[0].Code, kUrlInfoFailed);
  // The text is curl's own wording followed by its error number, which is 7 for a failed
  // connection.
  EXPECT_EQ(reported.Errors[0].Text,
            fmt::format("{} ({})", curl_easy_strerror(CURLE_COULDNT_CONNECT), int(CURLE_COULDNT_CONNECT)));
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// The silent server keeps the request open, so the box stays up until the queued answer presses
// Cancel.
TEST_F(UploadsLive, CancelInTheFileInformationBoxGivesNoType) {
  TSilentServer silent;
  std::string caption, text;
  // The cast relies on the box being a QMessageBox. Caption and text are copied because the box is
  // gone after the call.
  AnswerNextModal([&](QDialog& form) {
    caption = form.windowTitle().toStdString();
    text = static_cast<QMessageBox&>(form).text().toStdString();
    return int(QMessageBox::Cancel);
  });
  // Filled with "x" so that the empty strings below prove the call cleared them.
  std::string extension = "x", type = "x";
  EXPECT_FALSE(Uploads.GetURLFileType(silent.URL(), extension, type));
  EXPECT_EQ(caption, kFileInformationCaption);
  EXPECT_EQ(text, "Getting File Information:\r\n/quiet.pdf from 127.0.0.1");
  EXPECT_EQ(extension, "");
  EXPECT_EQ(type, "");

  std::string error;
  // An address that cannot be read is reported in a box by the call itself, so this second answer
  // must be queued beforehand.
  AnswerNextModal([&](QDialog& form) {
    error = static_cast<QMessageBox&>(form).text().toStdString();
    return int(QMessageBox::Ok);
  });
  EXPECT_FALSE(Uploads.GetURLFileType("no address", extension, type));
  EXPECT_EQ(error, "'no address' not a valid URL");
}

// Three factors decide the outcome: the rights of the user, whether the question is asked, and the
// answer. Marked rows stay in the store with rfMarked set, while rows deleted for good are gone.
TEST_F(UploadsLive, DeletingAsksByWhoDeletesAndSendsTheMatchingMode) {
  // Two resources to delete.
  for (const char* name : {"one.txt", "two.txt"}) {
    TEnumResource pattern;
    SetStoredFileName(pattern, name);
    ASSERT_TRUE(Uploads.UploadFile(Project, NewFileWith(name, name), "", 0, pattern, ""));
  }
  std::vector<TEnumResource> rows = ReadByAnotherClient();
  ASSERT_EQ(rows.size(), 2u);
  // Copied out, because rows is filled again later in the test.
  const std::vector<int32_t> ids = {rows[0].Id, rows[1].Id};
  // Looks a row up directly in the server's store, on the server's thread, and fills r when it is
  // found. Marked rows are found too, so this tells marked from deleted.
  auto row = [&](int32_t id, TEnumResource& r) {
    return Server->RunInThread([&]() -> int32_t { return Server->ResourceStore().FindResource(Project, id, r); }) != 0;
  };
  std::vector<std::string> questions;
  // button is captured by value because the box opens after this lambda has returned; questions
  // outlives the boxes and is taken by reference.
  auto answer = [&](QMessageBox::StandardButton button) {
    AnswerNextModal([&questions, button](QDialog& form) {
      questions.push_back(static_cast<QMessageBox&>(form).text().toStdString());
      return int(button);
    });
  };

  // Nothing to delete: no question.
  Uploads.DeleteResources(Project, {}, true);
  EXPECT_TRUE(questions.empty());

  // Another user: the deletion is pending (mode 1).
  LetAnnAdd();
  // Ann does hold the delete right, so the marking below comes from her not being an administrator
  // and not from a missing permission.
  Writer.Grant(AnnId, Project, pcResources, prView | prAdd | prDelete);
  {
    TLiveClient ann;
    ASSERT_TRUE(ann.ConnectAndLogon(Address(), "ann", "annpw"));
    ann.Api.User.Id = ann.UserId;
    TPlainUploadSteps steps(ann.Api);
    TResourceUploads uploads({ann.Api, steps, &ann.Hub()});
    // Cancel and OK for the same row, so two questions are noted; the mark checked below follows
    // from the second.
    answer(QMessageBox::Cancel);
    uploads.DeleteResources(Project, {ids[0]}, true);
    answer(QMessageBox::Ok);
    uploads.DeleteResources(Project, {ids[0]}, true);
    // The checks read the store and not a reply, so Ann's request must have reached the server
    // before them.
    ASSERT_TRUE(ann.Sync());
  }
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1], "Delete 1 resource(s) from project?");
  TEnumResource r;
  ASSERT_TRUE(row(ids[0], r));
  EXPECT_NE(r.Flags & rfMarked, 0);

  // The administrator deletes for good (mode 2) after the question...
  Writer.Api.Memberships.SetActive(true);
  Writer.Api.Permissions.SetActive(true);
  // The administrator's standing is known only after the memberships and permissions have arrived,
  // and until then the call would merely mark.
  ASSERT_TRUE(Pump([&] { return Writer.Api.IsAdministrator(); }));
  answer(QMessageBox::Ok);
  // ids[0] is already marked by Ann, so this also covers deleting a marked row for good.
  Uploads.DeleteResources(Project, ids, true);
  ASSERT_TRUE(Writer.Sync());
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[2], "Permanently delete 2 resource(s) from project?");
  EXPECT_FALSE(row(ids[0], r));
  EXPECT_FALSE(row(ids[1], r));

  // ...but marks only when not asked (mode 1).
  TEnumResource pattern;
  SetStoredFileName(pattern, "three.txt");
  ASSERT_TRUE(Uploads.UploadFile(Project, NewFileWith("three.txt", "3"), "", 0, pattern, ""));
  rows = ReadByAnotherClient();
  ASSERT_EQ(rows.size(), 1u);
  // The last argument turns the question off. Without it even the administrator only marks, and
  // the count of questions stays at 3.
  Uploads.DeleteResources(Project, {rows[0].Id}, false);
  ASSERT_TRUE(Writer.Sync());
  EXPECT_EQ(questions.size(), 3u);
  ASSERT_TRUE(row(rows[0].Id, r));
  EXPECT_NE(r.Flags & rfMarked, 0);
}

}  // namespace uploadslive

namespace uploadslive {

// Ann has the same rights as in the test before, yet her deletion is permanent, because the
// project is marked personal.
TEST_F(UploadsLive, InAPersonalProjectEveryoneDeletesForGood) {
  const int32_t personal = Writer.NewProject("Lens personal", testsupport::kWorkFolder, pfPersonal);
  ASSERT_GT(personal, 0);
  // Set before the helpers run: LetAnnAdd and ReadByAnotherClient take no project of their own.
  Project = personal;
  LetAnnAdd();
  Writer.Grant(AnnId, Project, pcResources, prView | prAdd | prDelete);
  TEnumResource pattern;
  SetStoredFileName(pattern, "mine.txt");
  ASSERT_TRUE(Uploads.UploadFile(Project, NewFileWith("mine.txt", "mine"), "", 0, pattern, ""));
  const std::vector<TEnumResource> rows = ReadByAnotherClient();
  ASSERT_EQ(rows.size(), 1u);

  TLiveClient ann;
  ASSERT_TRUE(ann.ConnectAndLogon(Address(), "ann", "annpw"));
  ann.Api.User.Id = ann.UserId;
  // Ann's own project records listen where her messages arrive.
  SetMainHub(&ann.Hub());
  TEnumProject* record = nullptr;
  ann.Api.Projects.Acquire(Project, record);
  // The record is filled by messages after Acquire. Ann's client must know that the project is
  // personal before it chooses between marking and deleting.
  ASSERT_TRUE(Pump([&] {
    const TEnumProject* p = ann.Api.Projects.Peek(Project);
    return p && !p->Name.empty();
  }));
  // Rules out the other reason for a permanent deletion.
  ASSERT_FALSE(ann.Api.IsAdministrator());
  TPlainUploadSteps steps(ann.Api);
  TResourceUploads uploads({ann.Api, steps, &ann.Hub()});
  std::string question;
  AnswerNextModal([&](QDialog& form) {
    question = static_cast<QMessageBox&>(form).text().toStdString();
    return int(QMessageBox::Ok);
  });
  uploads.DeleteResources(Project, {rows[0].Id}, true);
  ASSERT_TRUE(ann.Sync());
  ann.Api.Projects.Release(record);
  // Ann's hub goes away with her client at the end of the test, so the main hub must point back to
  // the writer's before that.
  SetMainHub(&Writer.Hub());
  EXPECT_EQ(question, "Permanently delete 1 resource(s) from project?");
  TEnumResource r;
  // FindResource gives 0 when the row is not there, so it was removed and not just marked.
  EXPECT_EQ(
      Server->RunInThread([&]() -> int32_t { return Server->ResourceStore().FindResource(Project, rows[0].Id, r); }),
      0);
}

}  // namespace uploadslive
