// The program's document file: its header byte for byte, files without a
// header or with a broken one, saves that fail at any byte, and the page
// values of the other formats.
#include <QtEndian>
#include <filesystem>

#include "DocFileSupport.h"
#include "documents/TxwFile.h"
#include "documents/wp/ControlPage.h"
#include "documents/wp/WpFiles.h"

using namespace docfile;

namespace {

// The first 30 bytes of a saved A4 page (the default page) and of a Letter
// page turned to landscape (paper 3 in the page setup list).
constexpr const char* kA4Header =
    "17000000 A0050000 A0050000 A0050000 A0050000 C5410000 822E0000 0000";
// Integers are little-endian: the tag 23 (17), four margins of 1440 (A005), then the height before
// the width, and a two-byte paper index. Here D02F0000 is 0x2FD0 = 12240 high and E03D0000 is
// 0x3DE0 = 15840 wide.
constexpr const char* kLetterLandscapeHeader =
    "17000000 A0050000 A0050000 A0050000 A0050000 D02F0000 E03D0000 0300";

// A paper index no file of the cases gives.
constexpr int kPaperIndexUnchanged = 4;

// Sizes are in twentieths of a point, so 15840 by 12240 is 11 by 8.5 inches. The margins keep
// their defaults, which the header above shows as 1440.
TPageValues LetterLandscape() {
  TPageValues page;
  page.Width = 15840;
  page.Height = 12240;
  page.PaperIndex = 3;
  return page;
}

// Fixes the byte order whatever the machine's own is: Int32(23) gives 17 00 00 00, the tag a good
// header begins with.
QByteArray Int32(int32_t value) {
  char raw[4];
  qToLittleEndian<qint32>(value, raw);
  return QByteArray(raw, 4);
}

}  // namespace

TEST_F(DocFileTest, SavedPagesStartWithTheirHeaderByteForByte) {
  Control.SetSelText(QStringLiteral("An A4 page"));
  Modified = true;
  const QString a4 = Path("a4.txw");
  ASSERT_TRUE(Io.SaveDocument(a4, kWpFormatOwn));
  EXPECT_FALSE(Modified);
  const QByteArray bytes = GetBytes(a4);
  EXPECT_EQ(bytes.left(kTxwHeaderSize).toHex(), FromHex(kA4Header).toHex());
  EXPECT_TRUE(bytes.mid(kTxwHeaderSize).startsWith("{\\rtf1"));

  // The control holds the size and margins while the paper index comes from the page record, so
  // both are set before the save. Without the second the header would end in 0000 instead of 0300.
  ApplyPageToControl(Control, LetterLandscape());
  Page.PaperIndex = 3;
  const QString letter = Path("letter.txw");
  ASSERT_TRUE(Io.SaveDocument(letter, kWpFormatOwn));
  EXPECT_EQ(GetBytes(letter).left(kTxwHeaderSize).toHex(), FromHex(kLetterLandscapeHeader).toHex());
  EXPECT_EQ(TxwHeaderBytes(LetterLandscape()).toHex(), FromHex(kLetterLandscapeHeader).toHex());
}

TEST_F(DocFileTest, AReopenedDocumentHasItsPageAndPaperBackExactly) {
  TPageValues odd = LetterLandscape();
  // Four different margins, so that two fields swapped or a value rounded on its way through the
  // file would show.
  odd.MarginL = 601;
  odd.MarginT = 1999;
  odd.MarginR = 777;
  odd.MarginB = 2345;
  for (const TPageValues& page : {LetterLandscape(), odd}) {
    SCOPED_TRACE(page.MarginL);
    TTXTextControl writer;
    writer.SetSelText(QStringLiteral("first line\nsecond line"));
    ApplyPageToControl(writer, page);
    // The file is written through a second control and a second TDocEditorIo, so what Io shows
    // after the load can have come only from the file.
    TDocEditorIo save;
    save.Control = &writer;
    save.Page().PaperIndex = page.PaperIndex;
    const QString file = Path("turned.txw");
    ASSERT_TRUE(save.SaveDocument(file, kWpFormatOwn));

    // Clears the record and raises the flag first, so that the equal page and the lowered flag
    // below are the work of the load.
    Page = TPageValues{};
    Modified = true;
    ASSERT_TRUE(Io.LoadDocument(file, kWpFormatOwn));
    EXPECT_EQ(PageOfControl(Control, Page.PaperIndex), page);
    EXPECT_EQ(Page, page);
    EXPECT_EQ(Text(), QStringLiteral("first line\nsecond line"));
    EXPECT_FALSE(Modified);
    EXPECT_EQ(Control.SelStart(), 0);
  }
  // Two pages were loaded through Io, with one rebuild and one attach for each. The saves went
  // through the other object and do not count here.
  EXPECT_EQ(FieldListBuilt, 2);
  EXPECT_EQ(ToolsAttached, 2);
  EXPECT_TRUE(Reported.empty());
}

TEST_F(DocFileTest, FilesWithoutAGoodHeaderOpenByWhatTheyHold) {
  const QByteArray rtf = "{\\rtf1\\ansi kept text}";
  // The first margin starts at byte 4, after the tag, and the width at byte 24, after four margins
  // and the height. Tag and length stay good, so only the values themselves can turn this header
  // down.
  QByteArray insane = TxwHeaderBytes(TPageValues{});
  insane.replace(4, 4, Int32(0));        // a margin of nothing
  insane.replace(24, 4, Int32(99999));  // a page wider than a file may say
  const struct {
    const char* What;
    QByteArray Bytes;
    bool Opens;
    bool HeaderPage;  // the page record comes from the file
  } cases[] = {
      {"tag 23 and fewer than 30 bytes", Int32(23) + QByteArray(10, '\x05'), false, false},
      {"tag 23 and nothing else", Int32(23), false, false},
      {"another tag, RTF behind it", Int32(7) + rtf, true, false},
      {"an RTF file renamed", rtf, true, false},
      {"another tag, no RTF", Int32(7) + "plain words", false, false},
      {"an empty file", QByteArray(), false, false},
      {"header values out of range", insane + rtf, true, false},
      {"a good header", TxwHeaderBytes(LetterLandscape()) + rtf, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Reported.clear();
    // A length of -1 selects up to the end, so the new text replaces whatever the previous case
    // left.
    Control.SetSelStart(0);
    Control.SetSelLength(-1);
    Control.SetSelText(QStringLiteral("before"));
    // This page matches neither outcome below, the default page or the Letter one, so a load that
    // left the control's page alone would fail the size checks.
    ApplyPageToControl(Control, TPageValues{6000, 8000, 700, 700, 700, 700, 0});
    Page.PaperIndex = kPaperIndexUnchanged;
    const QString file = Write("sniffed.txw", c.Bytes);
    EXPECT_EQ(Io.LoadDocument(file, kWpFormatOwn), c.Opens);
    if (!c.Opens) {
      ASSERT_EQ(Reported.size(), 1u);
      EXPECT_EQ(Reported[0].Code, kDocOpenFailed);
      // rfind with position 0 finds the text only at the very start, so this is a prefix test. It
      // ends at the opening bracket because the reason behind it differs from case to case.
      EXPECT_EQ(Reported[0].Text.rfind("Unable to open '" + file.toStdString() + "' (", 0), 0u) << Reported[0].Text;
      continue;
    }
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(Text(), QStringLiteral("kept text"));
    // A file that opens without a good header gets the default page, not the 6000 by 8000 set
    // above. RTF opened as kWpFormatRtf behaves differently and keeps the page in place.
    const TPageValues expected = c.HeaderPage ? LetterLandscape() : TPageValues{};
    EXPECT_EQ(Control.PageWidth(), expected.Width);
    EXPECT_EQ(Control.PageHeight(), expected.Height);
    EXPECT_EQ(Control.PageMarginL(), expected.MarginL);
    EXPECT_EQ(Control.PageMarginB(), expected.MarginB);
    // Without a header of its own the page record stays as it was.
    EXPECT_EQ(Page.PaperIndex, c.HeaderPage ? 3 : kPaperIndexUnchanged);
  }
}

TEST_F(DocFileTest, ASaveFailingAtAnyByteLeavesTheOldFileAndModified) {
  const QString file = Path("kept.txw");
  Control.SetSelText(QStringLiteral("the old text"));
  ASSERT_TRUE(Io.SaveDocument(file, kWpFormatOwn));
  const QByteArray old = GetBytes(file);
  Control.SetSelText(QStringLiteral(" and a longer new one"));
  ApplyPageToControl(Control, LetterLandscape());
  Modified = true;
  // What the whole save writes: the header and the new document.
  const QString probe = Path("probe.txw");
  // The probe goes to its own path, so kept.txw still holds the old text when the failing saves
  // begin. It is removed again because the loop expects kept.txw to be the only file in the
  // folder.
  ASSERT_TRUE(Io.SaveDocument(probe, kWpFormatOwn));
  const QByteArray fresh = GetBytes(probe);
  QFile::remove(probe);
  ASSERT_NE(fresh, old);
  // The probe save lowered the flag. It has to be up again for the loop to show that a failed save
  // leaves it so.
  Modified = true;
  // Runs from 0 to one byte short of the whole file. A limit of fresh.size() would let the save
  // through, so it is left out.
  for (int limit = 0; limit < fresh.size(); ++limit) {
    SCOPED_TRACE(limit);
    // Without this, the error of the previous limit could pass for the one expected from this
    // save.
    ClearLastErr();
    SetWpSaveFaultLimit(limit);
    const bool saved = Io.SaveDocument(file, kWpFormatOwn);
    // Taken off before the first ASSERT, which returns from the test at once and would otherwise
    // leave the limit in force for the tests that follow.
    SetWpSaveFaultLimit(-1);
    ASSERT_FALSE(saved);
    EXPECT_EQ(LastErr().Code, kDocSaveFailed);
    EXPECT_FALSE(LastErr().Text.empty());
    EXPECT_TRUE(Modified);
    ASSERT_EQ(GetBytes(file), old);
    ASSERT_EQ(Entries(fFolder), QStringList{QStringLiteral("kept.txw")}) << "nothing left beside it";
  }
  namespace fs = std::filesystem;
  // Read and write for the owner and read for the group, 0640, which differs from the common
  // default of 0644. A save that put a new file in place without carrying the mode over would be
  // noticed.
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(file.toStdString(), kept);
  ASSERT_TRUE(Io.SaveDocument(file, kWpFormatOwn));
  EXPECT_EQ(GetBytes(file), fresh);
  EXPECT_FALSE(Modified);
  EXPECT_EQ(fs::status(file.toStdString()).permissions(), kept) << "the document keeps its permissions";
}

// A save written on the writer thread holds the text of the moment it
// was asked for, whatever is typed next; a write that fails comes back as the
// save's failure, the document modified again and the old file whole.
TEST_F(DocFileTest, ASaveWrittenLaterHoldsItsMomentsTextAndAFailedWriteLeavesItModified) {
  Control.SetSelText(QStringLiteral("the saved text"));
  const QString probe = Path("probe.txw");
  // A plain save of the same text gives the bytes the later write must produce, taken before
  // anything more is typed.
  ASSERT_TRUE(Io.SaveDocument(probe, kWpFormatOwn));
  const QByteArray expected = GetBytes(probe);
  QFile::remove(probe);
  const QString file = Path("later.txw");
  std::vector<bool> written;
  const auto note = [&](bool ok) { written.push_back(ok); };
  Modified = true;
  ASSERT_TRUE(Io.SaveDocumentLater(file, kWpFormatOwn, note));
  // The flag drops as soon as the save is accepted, before the write is known to have worked. That
  // is why a failure has to raise it again further down.
  EXPECT_FALSE(Modified);
  Control.SetSelText(QStringLiteral(" and what came after"));
  // Waits for the writer and has the result handed to note, so both the file and the vector can be
  // checked right after it.
  FinishFileWrites();
  EXPECT_EQ(written, std::vector<bool>{true});
  EXPECT_EQ(GetBytes(file), expected);

  Modified = true;
  ClearLastErr();
  // Five bytes do not even complete the 30-byte header. The call below still returns true, since
  // the failure happens later, in the write.
  SetWpSaveFaultLimit(5);
  ASSERT_TRUE(Io.SaveDocumentLater(file, kWpFormatOwn, note));
  EXPECT_FALSE(Modified);
  FinishFileWrites();
  // The limit stays on until the writer has finished. Lifted straight after the call, it could be
  // gone before the write began.
  SetWpSaveFaultLimit(-1);
  EXPECT_EQ(written, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Modified);
  EXPECT_EQ(LastErr().Code, kDocSaveFailed);
  EXPECT_NE(LastErr().Text.find("Cannot write '" + file.toStdString() + "'"), std::string::npos) << LastErr().Text;
  // The document has grown since the first save, so equal bytes mean the second write did not
  // reach the file.
  EXPECT_EQ(GetBytes(file), expected);
  EXPECT_EQ(Entries(fFolder), QStringList{QStringLiteral("later.txw")}) << "nothing left beside it";
}

TEST_F(DocFileTest, OtherFormatsTakeOnlyThePageValuesTheFileHas) {
  ApplyPageToControl(Control, LetterLandscape());
  const QString bare = Write("bare.rtf", "{\\rtf1\\ansi no page here}");
  ASSERT_TRUE(Io.LoadDocument(bare, kWpFormatRtf));
  EXPECT_EQ(Text(), QStringLiteral("no page here"));
  // The index 3 is passed in to match LetterLandscape, so this compares the control's size and
  // margins and says nothing about the page record.
  EXPECT_EQ(PageOfControl(Control, 3), LetterLandscape());

  const QString partial = Write("partial.rtf", "{\\rtf1\\ansi\\paperw11000\\margl900 some page}");
  ASSERT_TRUE(Io.LoadDocument(partial, kWpFormatRtf));
  EXPECT_EQ(Control.PageWidth(), 11000);
  EXPECT_EQ(Control.PageMarginL(), 900);
  // The file names a width and a left margin only. Height 12240 and top margin 1440 are still
  // those of the Letter page applied at the start.
  EXPECT_EQ(Control.PageHeight(), 12240);
  EXPECT_EQ(Control.PageMarginT(), 1440);

  // Written back, the file says the page shown.
  const QString out = Path("out.rtf");
  ASSERT_TRUE(Io.SaveDocument(out, kWpFormatRtf));
  const QByteArray written = GetBytes(out);
  EXPECT_TRUE(written.contains("\\paperw11000")) << written.constData();
  EXPECT_TRUE(written.contains("\\paperh12240")) << written.constData();

  // A format the control does not know fails to save with the reason.
  Modified = true;
  // 77 stands for a format the control does not know. The save must fail without creating the file
  // or lowering the flag.
  EXPECT_FALSE(Io.SaveDocument(Path("x.bin"), 77));
  EXPECT_EQ(LastErr().Code, kDocSaveFailed);
  EXPECT_TRUE(Modified);
  EXPECT_FALSE(QFile::exists(Path("x.bin")));
}

// A failed load reaches the global error handler and so lands in Reported, while the save and
// insert calls are checked through LastErr.
TEST_F(DocFileTest, WithoutAControlNothingLoadsOrSaves) {
  Io.Control = nullptr;
  const QString file = Write("any.txw", BlankTxwDocument());
  EXPECT_FALSE(Io.LoadDocument(file, kWpFormatOwn));
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].Code, kDocOpenFailed);
  EXPECT_NE(Reported[0].Text.find("TextControl not created"), std::string::npos);
  EXPECT_FALSE(Io.SaveDocument(file, kWpFormatOwn));
  EXPECT_EQ(LastErr().Code, kDocSaveFailed);
  EXPECT_FALSE(Io.InsertFile(file, false));
  EXPECT_EQ(LastErr().Code, kDocInsertFailed);
  EXPECT_EQ(LastErr().Text, "TextControl not created");
  EXPECT_FALSE(Io.InsertJpegFile(file, true));
  EXPECT_EQ(LastErr().Code, kDocJpegFailed);
}

TEST_F(DocFileTest, TheBlankAndTheShippedDocumentAreDocumentFiles) {
  const QByteArray blank = BlankTxwDocument();
  EXPECT_EQ(blank.left(kTxwHeaderSize).toHex(), FromHex(kA4Header).toHex());
  const QString shipped = QStringLiteral(CV_TESTS_SOURCE_DIR "/../resources/projkvr.txw");
  for (const QString& file : {Write("blank.txw", blank), shipped}) {
    SCOPED_TRACE(file.toStdString());
    // Starts from another page and other text, so the default page and the empty text below must
    // come from the load.
    ApplyPageToControl(Control, LetterLandscape());
    Control.SetSelText(QStringLiteral("old"));
    // A file without a header would also open on the default page, so the page check alone could
    // not tell. This line makes sure the header is really there.
    ASSERT_TRUE(SniffTxwFile(file).HasHeader);
    ASSERT_TRUE(Io.LoadDocument(file, kWpFormatOwn));
    EXPECT_EQ(PageOfControl(Control, Page.PaperIndex), TPageValues{});
    EXPECT_TRUE(Text().trimmed().isEmpty());
  }
}
