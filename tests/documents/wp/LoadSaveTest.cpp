// Loading and saving real files in every format, with offsets, inserts,
// refused files and saves that fail part-way.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QThread>
#include <QUrl>
#include <memory>
#include <utility>
#include <vector>

#include "WpTestSupport.h"
#include "ui/rtf/RtfTestSupport.h"
#include "ControlInput.h"
#include "documents/wp/WpFiles.h"

namespace {

QByteArray SmallPng(QColor color) { return PngBytes(4, 4, color.rgb()); }

// The images the body shows: how many image characters have a loaded image.
int ShownImages(const TTXTextControl& control) {
  QTextDocument* body = control.Document().Body();
  int shown = 0;
  for (QTextBlock block = body->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      QVariant image = body->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
      // Both tests are needed: a variant can be valid and still hold a null image.
      if (image.isValid() && !image.value<QImage>().isNull()) ++shown;
    }
  return shown;
}

// Hidden files are listed as well, so a temporary file with a leading dot cannot go unnoticed in
// the tests that compare the folder's contents.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

}  // namespace

// Saves one text in each format and loads it with a second control, so what comes back must have
// come from the file and not from the writer's memory.
TEST(WpLoadSave, EachFormatKeepsTheTextThroughASaveAndALoad) {
  QTemporaryDir dir;
  struct Case {
    int format;
    const char* name;
  } cases[] = {{kWpFormatText, "a.txt"}, {kWpFormatOwn, "a.txw"}, {kWpFormatHtml, "a.html"},
               {kWpFormatRtf, "a.rtf"},  {kWpFormatWord, "a.doc"}};
  // The text holds characters beyond code page 1252, so a format that falls back to single bytes
  // would lose the Japanese part. The line break checks that paragraphs survive too.
  const QString text = QStringLiteral("Grüße € — 日本\nsecond paragraph");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTXTextControl writer;
    writer.SetSelText(text);
    QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(writer.Save(path, 0, c.format));
    TTXTextControl reader;
    TErrorEvents errors(reader);
    ASSERT_TRUE(reader.Load(path, 0, c.format));
    EXPECT_EQ(BodyText(reader), text);
    EXPECT_TRUE(errors.numbers.empty());
    QByteArray bytes = ReadBytes(path);
    // Plain text is written as bare UTF-8: no byte order mark, and the line break stays a single
    // LF.
    if (c.format == kWpFormatText) EXPECT_EQ(bytes, text.toUtf8());
    // The control's own format and the Word format are RTF inside and differ from it by name and
    // number, not by how the file starts.
    if (c.format == kWpFormatOwn || c.format == kWpFormatRtf || c.format == kWpFormatWord)
      EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    if (c.format == kWpFormatHtml) EXPECT_TRUE(bytes.contains("<html"));
  }
}

TEST(WpLoadSave, PlainTextIsUtf8OrCodePage1252) {
  struct Case {
    const char* what;
    // The literals are split before "e" and "abc" because a hex escape takes in every hex digit
    // that follows. In one piece, \x9F and e would be read as a single number.
    QByteArray bytes;
    // Bytes that are not valid UTF-8 are read as code page 1252, where 80 is the euro sign and 93
    // and 94 are curly quotes. CR LF and a lone CR both turn into one line break.
    QString text;
  } cases[] = {
      {"UTF-8", QByteArray("Gr\xC3\xBC\xC3\x9F" "e"), QStringLiteral("Grüße")},
      {"byte order mark dropped", QByteArray("\xEF\xBB\xBF" "abc"), QStringLiteral("abc")},
      {"code page 1252", QByteArray("Gr\xFC\xDF" "e \x80 \x93x\x94"), QStringLiteral("Grüße € “x”")},
      {"CR LF lines", QByteArray("one\r\ntwo\rthree\n"), QStringLiteral("one\ntwo\nthree\n")},
      {"empty", QByteArray(), QString()},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString path = dir.filePath(QStringLiteral("t.txt"));
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    TTXTextControl control;
    ASSERT_TRUE(control.Load(path, 0, kWpFormatText));
    EXPECT_EQ(BodyText(control), c.text);
  }
}

TEST(WpLoadSave, OffsetBytesAreSkippedOnLoadAndKeptOnSave) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("doc.txw"));
  // The first 30 bytes belong to the caller. The zero byte at place 5 would cut them short if they
  // were ever handled as a C string.
  QByteArray head(30, '\x17');
  head[5] = '\0';  // binary bytes in the caller's part
  TTXTextControl writer;
  writer.SetSelText(QStringLiteral("after the record"));
  // The head must be in the file before the save, because Save takes just the length 30 and keeps
  // the bytes it finds there.
  ASSERT_TRUE(WriteBytes(path, head));
  ASSERT_TRUE(writer.Save(path, 30, kWpFormatOwn));
  QByteArray saved = ReadBytes(path);
  EXPECT_EQ(saved.left(30), head);
  EXPECT_TRUE(saved.mid(30).startsWith("{\\rtf1"));

  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(path, 30, kWpFormatOwn));
  EXPECT_EQ(BodyText(reader), QStringLiteral("after the record"));

  // A file shorter than the part to keep is not written.
  QString shortFile = dir.filePath(QStringLiteral("short.txw"));
  ASSERT_TRUE(WriteBytes(shortFile, "abc"));
  // The recorder is attached after the good save, so the single write error it holds belongs to
  // the refused one.
  TErrorEvents errors(writer);
  EXPECT_FALSE(writer.Save(shortFile, 30, kWpFormatOwn));
  EXPECT_EQ(ReadBytes(shortFile), QByteArray("abc"));
  EXPECT_EQ(errors.numbers, std::vector<int>{kWpErrWrite});
  // Reading from beyond the end is refused.
  EXPECT_FALSE(reader.Load(shortFile, 4, kWpFormatText));
  EXPECT_EQ(BodyText(reader), QStringLiteral("after the record"));
}

TEST(WpLoadSave, InsertPutsTheFileAtTheSelection) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("part.rtf"));
  ASSERT_TRUE(WriteBytes(path, "{\\rtf1\\ansi {\\b bold} part}"));
  TTXTextControl control;
  control.SetSelText(QStringLiteral("before XX after"));
  control.SetSelStart(7);
  // Caret 7 with length 2 covers the "XX". The file's text takes its place, with the blanks on
  // both sides kept.
  control.SetSelLength(2);
  ASSERT_TRUE(control.Load(path, 0, kWpFormatRtf, true));
  EXPECT_EQ(BodyText(control), QStringLiteral("before bold part after"));
  // In "before bold part after" the word "bold" begins at 7, so places 8 and 9 are inside it and
  // must carry the bold of the file.
  control.SetSelStart(8);
  control.SetSelLength(2);
  EXPECT_EQ(control.FontBold(), 1);
  // An inserted file can be undone like input, whereas a load that replaces the document clears
  // the undo steps.
  EXPECT_EQ(control.CanUndo(), kWpUndoInput);
}

TEST(WpLoadSave, WordFormatReadsRtfAndRefusesAnythingElse) {
  QTemporaryDir dir;
  QString rtf = dir.filePath(QStringLiteral("rtf.doc"));
  QString binary = dir.filePath(QStringLiteral("word.doc"));
  ASSERT_TRUE(WriteBytes(rtf, "{\\rtf1\\ansi Word wrote RTF}"));
  // These bytes do not begin as RTF does. A .doc file is judged by its contents and not by its
  // name.
  ASSERT_TRUE(WriteBytes(binary, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0')));
  TTXTextControl control;
  TErrorEvents errors(control);
  ASSERT_TRUE(control.Load(rtf, 0, kWpFormatWord));
  EXPECT_EQ(BodyText(control), QStringLiteral("Word wrote RTF"));
  EXPECT_FALSE(control.Load(binary, 0, kWpFormatWord));
  // The inserting path must refuse the file just like the full load. Each attempt raises one
  // format error, and the document from the good load stays.
  EXPECT_FALSE(control.Load(binary, 0, kWpFormatWord, true));
  EXPECT_EQ(BodyText(control), QStringLiteral("Word wrote RTF"));
  EXPECT_EQ(errors.numbers, (std::vector<int>{kWpErrFormat, kWpErrFormat}));
  // The user is told what is read instead.
  ASSERT_EQ(errors.texts.size(), 2u);
  for (const QString& text : errors.texts)
    EXPECT_TRUE(text.contains(QStringLiteral("only RTF saved under a .doc name is read"))) << text.toStdString();
}

TEST(WpLoadSave, FailuresRaiseTheErrorEvent) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    // Each case brings its own call, so loads and saves with different arguments share one check.
    std::function<bool(TTXTextControl&)> run;
    // The unknown load format names a file that does not exist, yet the expected error is the
    // format one: the format number is checked before the file is opened.
    int error;
  } cases[] = {
      {"missing file", [&](TTXTextControl& c) { return c.Load(dir.filePath("none.rtf"), 0, kWpFormatRtf); }, kWpErrRead},
      {"unknown load format", [&](TTXTextControl& c) { return c.Load(dir.filePath("none.rtf"), 0, 2); }, kWpErrFormat},
      {"unknown save format", [&](TTXTextControl& c) { return c.Save(dir.filePath("x.rtf"), 0, 7); }, kWpErrFormat},
      {"folder missing", [&](TTXTextControl& c) { return c.Save(dir.filePath("no/x.rtf"), 0, kWpFormatRtf); },
       kWpErrWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTXTextControl control;
    TErrorEvents errors(control);
    EXPECT_FALSE(c.run(control));
    // Compares the whole list, so a failure that raises its error twice is caught as well as one
    // that stays silent.
    EXPECT_EQ(errors.numbers, std::vector<int>{c.error});
  }
}

TEST(WpLoadSave, ASaveFailingAtAnyByteLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("keep.rtf"));
  QByteArray old = "{\\rtf1\\ansi the old document}";
  TTXTextControl control;
  control.SetSelText(QStringLiteral("a new document that is longer than the old one"));
  QByteArray head(30, 'H');
  // The limits cut the write at different places. With the offset of 30, the limits 0, 1 and 29
  // fail inside the kept head, 30 exactly at its end, 31 one byte into the document and 100
  // further on.
  for (int limit : {0, 1, 29, 30, 31, 100}) {
    SCOPED_TRACE(limit);
    for (qint64 offset : {0, 30}) {
      // The old contents are put back before each try, so a pass does not depend on the one before
      // it.
      ASSERT_TRUE(WriteBytes(path, offset ? head + old : old));
      TErrorEvents errors(control);
      SetWpSaveFaultLimit(limit);
      bool saved = control.Save(path, offset, kWpFormatRtf);
      // The limit stays in force until it is lifted, so it is reset right after the save and
      // before any check. -1 means no limit.
      SetWpSaveFaultLimit(-1);
      // The recorder ends with this pass while the control lives on. Without the disconnect, the
      // next pass would signal into a recorder that is gone.
      QObject::disconnect(&control, &TTXTextControl::Error, nullptr, nullptr);
      EXPECT_FALSE(saved);
      EXPECT_EQ(ReadBytes(path), offset ? head + old : old);
      EXPECT_EQ(errors.numbers, std::vector<int>{kWpErrWrite});
      EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("keep.rtf")});  // no temporary file left
    }
  }
  // After all the failed tries the same control must still save: a failure may not leave the
  // document or the writer in a broken state.
  ASSERT_TRUE(control.Save(path, 0, kWpFormatRtf));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(path, 0, kWpFormatRtf));
  EXPECT_EQ(BodyText(reader), QStringLiteral("a new document that is longer than the old one"));
}

// Saves queued for the writer thread land in the order queued, and a
// save made at once after them lands last; each answers once, on the GUI thread,
// unless its guard has gone (its file is written all the same); a failure
// says what the same save made at once says.
TEST(WpLoadSave, QueuedSavesLandInOrderAndAnswerOnTheGuiThread) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("queued.rtf"));
  // The guard stands for whoever waits for the answers. While it lives they are delivered; here it
  // lasts until the test ends.
  auto guard = std::make_shared<int>();
  std::vector<int> answered;
  bool onGuiThread = true;
  // Every queued save writes 256 KB followed by its own number, so the contents differ from one
  // save to the next.
  const QByteArray big(256 * 1024, 'x');
  constexpr int kSaves = 6;
  for (int i = 0; i < kSaves; ++i)
    ReplaceFileLater(path, "head", big + QByteArray::number(i), guard, [&, i](bool ok, const QString& error, int) {
      EXPECT_TRUE(ok) << error.toStdString();
      // Gathers the thread check over all answers: once a single one arrives on another thread,
      // the flag stays false.
      onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      answered.push_back(i);
    });
  QString error;
  int code = 0;
  // The direct save has to wait for the six queued ones. If it overtook them, a later write would
  // replace "headat once".
  ASSERT_TRUE(ReplaceFileWith(path, "head", "at once", error, code));
  EXPECT_EQ(ReadBytes(path), QByteArray("headat once"));
  EXPECT_TRUE(answered.empty()) << "answers come through the GUI thread's loop";
  // Answers are delivered while events are processed. The deadline of 20 seconds makes a lost
  // answer fail the comparison instead of keeping the loop running.
  QDeadlineTimer deadline(20000);
  while (answered.size() < kSaves && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(onGuiThread);

  const QString missing = dir.filePath(QStringLiteral("gone/queued.rtf"));
  std::vector<std::pair<QString, int>> failures;
  ReplaceFileLater(missing, {}, "lost", guard, [&](bool ok, const QString& reason, int errorCode) {
    EXPECT_FALSE(ok);
    failures.emplace_back(reason, errorCode);
  });
  // This guard has a single owner, and the reset below ends it. That works if the queue does not
  // hold a strong reference of its own, which would keep the guard alive and let the answer
  // through.
  auto gone = std::make_shared<int>();
  bool goneAnswered = false;
  ReplaceFileLater(path, {}, "for nobody", gone, [&](bool, const QString&, int) { goneAnswered = true; });
  gone.reset();
  // Waits for the queue and also delivers the answers that are due, since the failure list is
  // compared below without running the event loop.
  FinishFileWrites();
  // The same save made at once supplies the reason and the code that the queued failure is
  // measured against.
  ASSERT_FALSE(ReplaceFileWith(missing, {}, "lost", error, code));
  EXPECT_EQ(failures, (std::vector<std::pair<QString, int>>{{error, code}}));
  EXPECT_FALSE(goneAnswered);
  EXPECT_EQ(ReadBytes(path), QByteArray("for nobody"));
  // Runs the loop once more to catch an answer delivered a second time; both counts must stay as
  // they were.
  QCoreApplication::processEvents();
  EXPECT_EQ(answered.size(), size_t(kSaves));
  EXPECT_EQ(failures.size(), 1u) << "answered once";
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("queued.rtf")});
}

// A captured save takes the path and the bytes a save would write, and
// writes nothing.
TEST(WpLoadSave, ACapturedSaveTakesTheBytesAndWritesNothing) {
  QTemporaryDir dir;
  TTXTextControl control;
  control.SetSelText(QStringLiteral("captured text"));
  const QString written = dir.filePath(QStringLiteral("written.rtf"));
  const QString taken = dir.filePath(QStringLiteral("taken.rtf"));
  // Saved for real before the capture exists, to have the bytes that the captured save is compared
  // with.
  ASSERT_TRUE(control.Save(written, QByteArray("HEAD"), kWpFormatRtf));
  // The capture works through its lifetime: from here to the end of the test it takes what a save
  // would write.
  TFileWriteCapture capture;
  ASSERT_TRUE(control.Save(taken, QByteArray("HEAD"), kWpFormatRtf));
  EXPECT_TRUE(capture.Taken);
  EXPECT_EQ(capture.Path, taken);
  EXPECT_EQ(capture.Prefix, QByteArray("HEAD"));
  // Prefix and data are kept apart, and joined in this order they equal the complete file.
  EXPECT_EQ(capture.Prefix + capture.Data, ReadBytes(written));
  EXPECT_FALSE(QFile::exists(taken));
}

TEST(WpLoadSave, HtmlImagesComeOnlyFromDataAndTheFilesFolder) {
  QTemporaryDir dir;
  // A listening socket stands in for the network address. Any attempt to fetch the picture would
  // show up here as a waiting connection.
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
  QDir(dir.path()).mkpath(QStringLiteral("doc/pics"));
  QDir(dir.path()).mkpath(QStringLiteral("other"));
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("doc/beside.png")), SmallPng(Qt::red)));
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("doc/pics/below.png")), SmallPng(Qt::green)));
  // The outside picture really exists and can be read, so showing nothing for it means that it was
  // refused and not that it was missing.
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("other/outside.png")), SmallPng(Qt::blue)));
  const QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(SmallPng(Qt::yellow).toBase64());
  const QString remote = QStringLiteral("http://127.0.0.1:%1/x.png").arg(peer.serverPort());
  struct Case {
    const char* what;
    QString src;
    // The page lies in doc, so a picture beside it or in a folder below is shown. A path that
    // climbs out with ../ or an absolute address elsewhere is not, whichever way it is written.
    int shown;
  } cases[] = {
      {"data address", data, 1},
      {"file beside", QStringLiteral("beside.png"), 1},
      {"file in a subfolder", QStringLiteral("pics/below.png"), 1},
      {"file in another folder", QStringLiteral("../other/outside.png"), 0},
      {"absolute file address elsewhere", QStringLiteral("file:///etc/hostname"), 0},
      {"absolute address of a file outside",
       QUrl::fromLocalFile(dir.filePath(QStringLiteral("other/outside.png"))).toString(), 0},
      {"network address", remote, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString path = dir.filePath(QStringLiteral("doc/page.html"));
    ASSERT_TRUE(WriteBytes(path, QStringLiteral("<html><body><p>pic <img src=\"%1\"></p></body></html>")
                                     .arg(c.src)
                                     .toUtf8()));
    TTXTextControl control;
    ASSERT_TRUE(control.Load(path, 0, kWpFormatHtml));
    // Pictures may be asked for late, during layout or painting, so both are forced before
    // counting. Without this a refused address might simply not have been requested yet.
    control.Document().Body()->documentLayout();  // laid out, images asked for
    control.grab();
    EXPECT_EQ(ShownImages(control), c.shown);
  }
  // Gives a connection made in any of the cases the chance to arrive before the server is asked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(peer.hasPendingConnections());
}

TEST(WpLoadSave, HtmlImagesStayAfterTheFileIsGone) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("page.html"));
  ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("pic.png")), SmallPng(Qt::red)));
  ASSERT_TRUE(WriteBytes(path, "<p><img src=\"pic.png\"> text</p>"));
  TTXTextControl control;
  ASSERT_TRUE(control.Load(path, 0, kWpFormatHtml));
  // The picture file goes after the load and before anything is drawn, so the document must have
  // taken the picture in while loading.
  QFile::remove(dir.filePath(QStringLiteral("pic.png")));
  EXPECT_EQ(ShownImages(control), 1);
}

TEST(WpLoadSave, LoadingResetsUndoAndPageAttributes) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("a.txt"));
  ASSERT_TRUE(WriteBytes(path, "text"));
  TTXTextControl control;
  control.SetSelText(QStringLiteral("typed"));
  // Index 0 is the paper width in twips. The value is read back first, to show that there was
  // something for the load to reset.
  control.SetPageAttribute(0, 12240);
  EXPECT_EQ(control.PageAttribute(0), 12240);
  ASSERT_TRUE(control.Load(path, 0, kWpFormatText));
  EXPECT_EQ(control.CanUndo(), 0);
  // Plain text has no page settings, so all six attributes fall back to 0, which means not given
  // by the file.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(control.PageAttribute(i), 0) << i;
}

TEST(WpLoadSave, PageAttributesGiveTheFilesValuesAndGoIntoTheNextSave) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QByteArray rtf;
    // The order is paper width, paper height, then the margins left, top, right and bottom, as the
    // first case shows with six different values.
    int expect[6];
  } cases[] = {
      {"all six", "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1000\\margt1100\\margr1200\\margb1300 x}",
       {12240, 15840, 1000, 1100, 1200, 1300}},
      {"none", "{\\rtf1\\ansi x}", {0, 0, 0, 0, 0, 0}},
      {"only the paper", "{\\rtf1\\ansi\\paperw16838\\paperh11906 x}", {16838, 11906, 0, 0, 0, 0}},
      {"out of range ignored", "{\\rtf1\\ansi\\paperw-5\\paperh99999\\margl1000 x}", {0, 0, 1000, 0, 0, 0}},
  };
  // Each value is judged for itself. The width of -5 and the height of 99999 are dropped and read
  // as 0, while the left margin of 1000 from the same file is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString path = dir.filePath(QStringLiteral("p.rtf"));
    ASSERT_TRUE(WriteBytes(path, c.rtf));
    TTXTextControl control;
    ASSERT_TRUE(control.Load(path, 0, kWpFormatRtf));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(control.PageAttribute(i), c.expect[i]) << i;
    // The control's own page stays until the caller adopts the values.
    EXPECT_EQ(control.PageWidth(), 11906);
  }
  // Set before a save, read back after the next load.
  TTXTextControl writer;
  writer.SetSelText(QStringLiteral("landscape letter"));
  // Six different numbers, so two attributes swapped on the way through the file would be noticed.
  const int values[6] = {15840, 12240, 720, 800, 900, 1000};
  for (int i = 0; i < 6; ++i) writer.SetPageAttribute(i, values[i]);
  QString path = dir.filePath(QStringLiteral("saved.rtf"));
  ASSERT_TRUE(writer.Save(path, 0, kWpFormatRtf));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(path, 0, kWpFormatRtf));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reader.PageAttribute(i), values[i]) << i;
  // Without attributes set, the control's page is written.
  TTXTextControl plain;
  // No attribute is set here, just the control's own page width. The file still states a full
  // page: 12240 for the width and 1440 for the left margin.
  plain.SetPageWidth(12240);
  ASSERT_TRUE(plain.Save(path, 0, kWpFormatOwn));
  // The reader still holds the values of the previous file, 15840 and 720 at these places, so the
  // load must replace them.
  ASSERT_TRUE(reader.Load(path, 0, kWpFormatOwn));
  EXPECT_EQ(reader.PageAttribute(0), 12240);
  EXPECT_EQ(reader.PageAttribute(2), 1440);
}

TEST(WpLoadSave, HeaderAndFooterTravelThroughRtf) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("hf.rtf"));
  ASSERT_TRUE(WriteBytes(path, "{\\rtf1\\ansi{\\header Draft}{\\footer Page foot}Body words}"));
  TTXTextControl control;
  ASSERT_TRUE(control.Load(path, 0, kWpFormatRtf));
  EXPECT_EQ(BodyText(control), QStringLiteral("Body words"));
  // Nothing switched the parts on beforehand: the groups found in the file set the bits, and their
  // words stay out of the body.
  EXPECT_EQ(control.Document().HeaderFooter(), kHeaderBit | kFooterBit);
  EXPECT_EQ(control.Document().Header()->toPlainText(), QStringLiteral("Draft"));
  EXPECT_EQ(control.Document().Footer()->toPlainText(), QStringLiteral("Page foot"));

  QString again = dir.filePath(QStringLiteral("again.rtf"));
  ASSERT_TRUE(control.Save(again, 0, kWpFormatRtf));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(again, 0, kWpFormatRtf));
  EXPECT_EQ(reader.Document().Header()->toPlainText(), QStringLiteral("Draft"));
  // Switched off, they are not written.
  reader.Document().SetHeaderFooter(kFooterBit);
  ASSERT_TRUE(reader.Save(again, 0, kWpFormatRtf));
  TTXTextControl third;
  ASSERT_TRUE(third.Load(again, 0, kWpFormatRtf));
  EXPECT_EQ(third.Document().HeaderFooter(), kFooterBit);
  // The bits alone would not show whether the words had been written somewhere, so the header's
  // text is checked too.
  EXPECT_TRUE(third.Document().Header()->isEmpty());
}

TEST(WpLoadSave, ControlIsAPageSourceAtNaturalSize) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("one\n\ftwo"));
  // The control can be handed over wherever a page source is expected. The calls through this
  // reference act on the same object, as the zoom read back from the control shows.
  TPageSource& source = control;
  EXPECT_EQ(source.PageCount(), 2);
  EXPECT_EQ(source.PaperSizeTwips(), QSize(11906, 16837));
  source.SetPrintZoom(50);
  EXPECT_EQ(control.PrintZoom(), 50);
  // The source draws the whole paper whatever the print zoom.
  QImage image = DrawnInTwips([&](QPainter& painter) { source.DrawPage(2, painter); }, 20, Qt::gray);
  EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), qRgb(255, 255, 255));
}
