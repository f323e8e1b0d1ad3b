// The small readings the uploads rest on: the texts of the downloader's
// result codes, the content type a response names, the URL's place in
// messages, a new record completed from its file, and local file names made
// of outside names.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <thread>

#include "core/FileUtils.h"
#include "core/Streams.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/UploadRecord.h"
#include "documents/exchange/UrlFileInfo.h"
#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"

namespace {

// Several codes share one text, and the comparison is exact, so changing the wording of a message
// breaks its row here. The last three rows pin the fallback: a code without a text of its own
// comes back as its decimal number, sign included, and 0 gives "0", not an empty string.
TEST(UploadTexts, ResultCodesReadByMeaningOthersInDecimal) {
  const std::pair<int32_t, std::string> cases[] = {
      {CURLE_URL_MALFORMAT, "invalid URL"},
      {CURLE_UNSUPPORTED_PROTOCOL, "protocol unknown"},
      {CURLE_COULDNT_RESOLVE_HOST, "cannot connection to server"},
      {CURLE_COULDNT_CONNECT, "cannot connection to server"},
      {CURLE_REMOTE_FILE_NOT_FOUND, "requested resource not found"},
      {CURLE_GOT_NOTHING, "data not available"},
      {CURLE_RECV_ERROR, "download failure"},
      {CURLE_PARTIAL_FILE, "download failure"},
      {CURLE_LOGIN_DENIED, "authentication required"},
      {CURLE_BAD_CONTENT_ENCODING, "no valid media"},
      {CURLE_OPERATION_TIMEDOUT, "connection timed out"},
      {CURLE_WEIRD_SERVER_REPLY, "invalid request"},
      {CURLE_PEER_FAILED_VERIFICATION, "security problem"},
      {CURLE_SSL_CONNECT_ERROR, "security problem"},
      {CURLE_FILE_COULDNT_READ_FILE, "cannot load data"},
      {CURLE_OUT_OF_MEMORY, "cannot instantiate object"},
      {CURLE_TOO_MANY_REDIRECTS, "redirect failed"},
      {CURLE_NO_CONNECTION_AVAILABLE, "no session"},
      {0, "0"},
      {CURLE_ABORTED_BY_CALLBACK, "42"},
      {-7, "-7"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(UrlMonErrorText(code), text) << code;
}

// Each row pins one reading rule: the header name matches in any case, blanks around the value and
// everything from the semicolon on are dropped, and the first matching line wins. The name must
// start the line, so X-Content-Type does not count. A line without a colon or value gives an empty
// type, as does an empty list.
TEST(UploadTexts, TheFirstContentTypeLineNamesTheType) {
  const struct {
    std::vector<std::string> Lines;
    std::string Type;
  } cases[] = {
      {{"HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8"}, "text/html"},
      {{"content-type:application/pdf"}, "application/pdf"},
      {{"CONTENT-TYPE:   image/png  "}, "image/png"},
      {{"Content-Type: a/b", "Content-Type: c/d"}, "a/b"},
      {{"X-Content-Type: text/plain", "Content-Length: 3"}, ""},
      {{"Content-Type"}, ""},
      {{"Content-Type:"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentTypeOfHeaders(c.Lines), c.Type) << ::testing::PrintToString(c.Lines);
}

TEST(UploadTexts, APlaceLongerThanFortyCharactersKeepsItsEnd) {
  // 36 letters plus ".pdf" make exactly 40 characters, the longest tail that is kept.
  const std::string tail40 = std::string(36, 'x') + ".pdf";
  std::string host;
  EXPECT_EQ(ShortUrlPlace("http://example.test/a/b.pdf?x=1", &host), "/a/b.pdf?x=1");
  EXPECT_EQ(host, "example.test");
  // The slash and 39 letters make 40, so the place stays whole. The host is optional: null is
  // accepted.
  EXPECT_EQ(ShortUrlPlace("http://h/" + std::string(39, 'y'), nullptr), "/" + std::string(39, 'y'));
  // "/long/" and the tail make 46 characters. The last 40 stay and the dots come on top, 43 in
  // all.
  EXPECT_EQ(ShortUrlPlace("http://h/long/" + tail40, &host), "..." + tail40);
  // Never a split character: the cut moves on to the next whole one.
  const std::string accented = "http://h/" + std::string(10, 'a') + "\xC3\xA9" + std::string(39, 'b');
  // The limit counts bytes. The path has 1 + 10 + 2 + 39 = 52, so the last 40 would start at \xA9,
  // the second half of the accented letter. The cut moves one byte on and leaves 39.
  EXPECT_EQ(ShortUrlPlace(accented, nullptr), "..." + std::string(39, 'b'));
  EXPECT_EQ(UrlPathExtension("file:///a/b.pdf"), ".pdf");
  EXPECT_EQ(UrlPathExtension("http://h/dir.d/name"), "");
}

// An extension nobody knows is put in capitals before "File"; without one, "File" stands alone. A
// backslash ends a folder name, so the dot in "dir.v2" is no extension, and a trailing dot counts
// as none.
TEST(UploadRecord, TheTypeTextComesFromTheCallerTheDesktopOrTheExtension) {
  const struct {
    std::string Name, Type;
  } cases[] = {
      {"scan.pdf", "PDF document"}, {"notes.xyzq", "XYZQ File"}, {"dir.v2\\noext", "File"},
      {"c:file", "File"},           {"plain", "File"},           {"trailing.", "File"},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadTypeText(c.Name), c.Type) << c.Name;
  EXPECT_EQ(UploadNameExtension("a.tar.gz"), ".gz");
  EXPECT_EQ(UploadNameExtension("v1.0/readme"), "");
}

TEST(UploadRecord, TheCallersFieldsWinTheFileFillsTheRest) {
  const std::string folder = testsupport::NewTempFolder("upload-record");
  // The stream is destroyed when the lambda returns, before the caller hands the path on to be
  // read.
  auto write = [&](const std::string& name, const std::string& bytes) {
    TFileStream out(folder + "/" + name, TFileStream::Create);
    out.Write(bytes.data(), bytes.size());
    return folder + "/" + name;
  };
  // This record is reused and gathers fields from step to step, so later steps still carry the
  // earlier name and type.
  TEnumResource pattern;
  pattern.Description = "kept";
  // The file's own name and the type from its extension.
  TEnumResource r = CompleteUploadRecord(pattern, write("data.xyzq", "12345"));
  EXPECT_EQ(ResourceFileName(r), "data.xyzq");
  EXPECT_EQ(r.TypeText, "XYZQ File");
  EXPECT_EQ(r.Size, 5);
  EXPECT_GT(r.Created, 40000.0);
  EXPECT_EQ(r.Description, "kept");
  EXPECT_TRUE(r.Application.empty());
  // The caller's name and type win.
  SetStoredFileName(pattern, "Shown.pdf");
  pattern.TypeText = "Mine";
  r = CompleteUploadRecord(pattern, write("other.bin", "x"));
  EXPECT_EQ(ResourceFileName(r), "Shown.pdf");
  EXPECT_EQ(r.TypeText, "Mine");
  // A project document is ours whatever the caller says.
  SetStoredFileName(pattern, "Plan.TXW");
  // The pattern still says "Mine" and the file on disk ends in .bin, so only the record's name,
  // Plan.TXW, can lead to the project document type.
  r = CompleteUploadRecord(pattern, write("plan.bin", "x"));
  EXPECT_EQ(r.TypeText, kProjectDocumentType);
  EXPECT_EQ(r.Application, kProjectDocumentEditor);
  // A PNG begins with one non-text byte followed by these three letters, hence the offset of 1.
  EXPECT_EQ(ResourceIconBytes(r).substr(1, 3), "PNG");
  EXPECT_TRUE(ResourceThumbnail(r).empty());
  // A bitmap gets a thumbnail 120 pixels wide.
  QImage image(360, 90, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(Qt::red);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "BMP"));
  // A fresh record, because the pattern would still name the file Plan.TXW.
  TEnumResource plain;
  r = CompleteUploadRecord(plain, write("wide.bmp", bmp.toStdString()));
  QImage thumbnail;
  ASSERT_TRUE(thumbnail.loadFromData(QByteArray::fromStdString(ResourceThumbnail(r)), "JPEG"));
  EXPECT_EQ(thumbnail.width(), 120);
  // The proportions are kept: 360 by 90 shrinks to a third, 120 by 30.
  EXPECT_EQ(thumbnail.height(), 30);
  // Not a picture: no thumbnail, the upload still goes.
  r = CompleteUploadRecord(plain, write("broken.bmp", "BMnot really"));
  EXPECT_TRUE(ResourceThumbnail(r).empty());
}

// The look-ups preloaded on another thread, while this one completes
// records: every record still gets its file type's icon and type text.
TEST(UploadRecord, PreloadedOnAnotherThreadWhileRecordsAreCompleted) {
  const std::string folder = testsupport::NewTempFolder("upload-preload");
  std::thread preload([] {
    for (int i = 0; i < 3; ++i) PreloadUploadRecordLookups();
  });
  for (const char* name : {"shot.jpg", "notes.txt", "table.csv"}) {
    SCOPED_TRACE(name);
    const std::string file = folder + "/" + name;
    TFileStream(file, TFileStream::Create).Write("x", 1);
    const TEnumResource r = CompleteUploadRecord(TEnumResource(), file);
    EXPECT_EQ(ResourceIconBytes(r).substr(1, 3), "PNG");
    EXPECT_FALSE(r.TypeText.empty());
  }
  // A thread still joinable when destroyed ends the process. The loop therefore uses EXPECT, which
  // carries on after a failure, where ASSERT would return before this join.
  preload.join();
}

// Names from records, URLs and callers become one safe name inside the
// private folder.
TEST(UploadRecord, OutsideNamesBecomeOneSafeComponent) {
  // Separators and line breaks turn into blanks, and dots and blanks at the front go. What is left
  // empty becomes "Untitled", and long names are cut to 100 characters.
  const struct {
    std::string Name, Safe;
  } cases[] = {
      {"../../x", "x"},
      {"/etc/passwd", "etc passwd"},
      {"a\\b", "a b"},
      {"..", "Untitled"},
      {".", "Untitled"},
      {"", "Untitled"},
      {"line\nbreak", "line break"},
      {std::string(300, 'n'), std::string(100, 'n')},
      {"  .hidden ", "hidden"},
  };
  for (const auto& c : cases) {
    const std::string safe = SafeBaseName(c.Name);
    EXPECT_EQ(safe, c.Safe) << c.Name;
    const std::string file = CreateUniqueTempFile(safe);
    ASSERT_FALSE(file.empty()) << c.Name;
    EXPECT_EQ(file.rfind(TempDir() + "/", 0), 0u) << file;
    // The search starts just behind the folder's own slash, so another slash would mean the name
    // had opened a subfolder.
    EXPECT_EQ(file.find('/', TempDir().size() + 1), std::string::npos) << file;
    std::remove(file.c_str());
  }
}

}  // namespace
