// File > Import and the clipboard's ways into a document: real files of
// each kind inserted at the caret, the ones refused reported, and clipboard
// data through files of the temporary folder that do not stay.
#include <QBuffer>
#include <QImage>

#include "DocFileSupport.h"
#include "documents/wp/TXTextControl.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

using namespace docfile;

namespace {

// Encodes a small picture in memory with the Qt writer named by format. The name passed here and
// the file's extension are independent, which lets a test put PNG bytes into a .jpg file.
QByteArray ImageBytes(const char* format) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A 1x1 GIF as a drawing program writes it.
QByteArray GifBytes() {
  // Spelled out in hex because Qt reads GIF but brings no writer for it, so ImageBytes cannot make
  // one.
  return FromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

// Plain text from a Qt document holds U+FFFC where an object such as a picture sits, so counting
// that character counts the pictures.
int Pictures(const QString& text) { return static_cast<int>(text.count(QChar::ObjectReplacementCharacter)); }

class DocInsert : public DocFileTest {
 protected:
  // "A|B" with the caret at the bar, unmodified.
  void Reset() {
    // Selects the whole text, since a length of -1 reaches to the end, and replaces it. The flag,
    // the counter and the reports are cleared last, so that they record only what the test does
    // next. LastErr is not touched.
    Control.SetSelStart(0);
    Control.SetSelLength(-1);
    Control.SetSelText(QStringLiteral("AB"));
    Control.SetSelStart(1);
    Modified = false;
    FieldListBuilt = 0;
    Reported.clear();
  }
  // Lists plain files directly in the temporary folder. The test's own folder lies in there too,
  // but as a subfolder, so files made with Write do not show up in this list.
  QStringList TempEntries() const { return Entries(QString::fromStdString(TempDir())); }
};

}  // namespace

TEST_F(DocInsert, ImportedFilesGoInAtTheCaretByTheirKind) {
  // The only case with a field. The inserted text shows the field's result, "here", and not the
  // instruction with its address.
  const QByteArray linkRtf = "{\\rtf1\\ansi see {\\field{\\*\\fldinst HYPERLINK \"http://a.test/\"}{\\fldrslt here}}}";
  const struct {
    const char* Name;
    QByteArray Bytes;
    QString Inserted;  // the text between A and B; pictures as U+FFFC
    bool HasField;
  } cases[] = {
      {"notes.txt", "plain words", QStringLiteral("plain words"), false},
      {"NOTES.TXT", "capital words", QStringLiteral("capital words"), false},
      {"link.rtf", linkRtf, QStringLiteral("see here"), true},
      {"page.htm", "<p>html <b>bold</b></p>", QStringLiteral("html bold"), false},
      {"page.html", "<p>more html</p>", QStringLiteral("more html"), false},
      {"word.doc", "{\\rtf1\\ansi word's rtf}", QStringLiteral("word's rtf"), false},
      {"picture.gif", GifBytes(), QString(QChar::ObjectReplacementCharacter), false},
      {"photo.jpg", ImageBytes("JPG"), QString(QChar::ObjectReplacementCharacter), false},
      {"PHOTO.JPG", ImageBytes("JPG"), QString(QChar::ObjectReplacementCharacter), false},
      {"picture.bmp", ImageBytes("BMP"), QString(QChar::ObjectReplacementCharacter), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    const QStringList tempBefore = TempEntries();
    // The kind is taken from the extension whatever its case, as NOTES.TXT and PHOTO.JPG show. A
    // .doc file holding RTF goes in as RTF.
    EXPECT_TRUE(Io.ImportChosen(Write(c.Name, c.Bytes)));
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(Text(), QStringLiteral("A") + c.Inserted + QStringLiteral("B"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(FieldListBuilt, 1);
    // FieldNext(0) asks for the first field and gives 0 when the document has none.
    EXPECT_EQ(Control.FieldNext(0) != 0, c.HasField);
    // Pictures go in as they are: no copy of them is made.
    EXPECT_EQ(TempEntries(), tempBefore);
    // Removes the link's field before the next case, which expects to find none.
    if (c.HasField) Control.FieldDelete(true);
  }
}

TEST_F(DocInsert, RefusedFilesAreReportedAndLeaveTheDocumentAlone) {
  const struct {
    const char* Name;
    QByteArray Bytes;
    bool Create;
    const char* Reason;  // what the report says in its brackets
  } cases[] = {
      {"notes.xyz", "text of an unknown kind", true, "files of this type cannot be inserted"},
      {"no-extension", "text", true, "files of this type cannot be inserted"},
      {"missing.txt", "", false, "Unable to paste data (3) - "},
      {"binary.doc", QByteArray("\xD0\xCF\x11\xE0 a word file of its own kind", 31), true, "Unable to paste data (2) - "},
      {"png.jpg", ImageBytes("PNG"), true, "Unable to load image (not a valid JPEG)"},
      {"broken.gif", "GIF89a but nothing more", true, "Unable to paste data (7) - "},
      {"missing.jpg", "", false, "Unable to load image ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    // The missing files are only named, never written, so their Bytes entry plays no part.
    const QString file = c.Create ? Write(c.Name, c.Bytes) : Path(c.Name);
    EXPECT_FALSE(Io.ImportChosen(file));
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].Code, kDocImportFailed);
    // The bracket is left open and only the start is compared. For missing.txt the report must
    // begin with "Unable to import file '...' (Unable to paste data (3) - ", and whatever detail
    // follows is free to differ.
    const std::string start = "Unable to import file '" + file.toStdString() + "' (" + c.Reason;
    EXPECT_EQ(Reported[0].Text.rfind(start, 0), 0u) << Reported[0].Text;
    EXPECT_EQ(Text(), QStringLiteral("AB"));
    EXPECT_FALSE(Modified);
    EXPECT_EQ(FieldListBuilt, 0);
  }
}

TEST_F(DocInsert, AJpegIsPlacedOnThePageOrAsACharacter) {
  const QString photo = Write("photo.jpg", ImageBytes("JPG"));
  for (bool asCharacter : {true, false}) {
    SCOPED_TRACE(asCharacter);
    Reset();
    EXPECT_TRUE(Io.InsertJpegFile(photo, asCharacter));
    // Either placement leaves one object character in the text, so the count is 1 for both.
    EXPECT_EQ(Pictures(Text()), 1);
  }
  // The name ends in .jpg but the bytes are a GIF, so the refusal rests on the content and not on
  // the extension.
  EXPECT_FALSE(Io.InsertJpegFile(Write("gif.jpg", GifBytes()), true));
  EXPECT_EQ(LastErr().Code, kDocJpegFailed);
  EXPECT_EQ(LastErr().Text, "Unable to load image (not a valid JPEG)");
}

TEST_F(DocInsert, ClipboardDataGoesThroughAFileThatDoesNotStay) {
  // A file of the same name already there is left alone: the paste takes
  // a new name beside it.
  const QString temp = QString::fromStdString(TempDir());
  ASSERT_TRUE(PutBytes(temp + QStringLiteral("/clipb.txt"), "someone else's"));
  // Taken after clipb.txt was planted, so the list includes it. Equal lists after a paste mean
  // that the paste's own file is gone and the planted one still there.
  const QStringList before = TempEntries();
  const struct {
    const char* What;
    std::function<bool(const QByteArray&)> Paste;
    QByteArray Data;
    QString Inserted;
  } cases[] = {
      {"text", [this](const QByteArray& d) { return Io.PasteText(d); }, "pasted words", QStringLiteral("pasted words")},
      {"rtf", [this](const QByteArray& d) { return Io.PasteRtf(d); }, "{\\rtf1\\ansi rich {\\b words}}",
       QStringLiteral("rich words")},
      {"html", [this](const QByteArray& d) { return Io.PasteHtml(d); }, "<html><body><i>html</i> words</body></html>",
       QStringLiteral("html words")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Reset();
    EXPECT_TRUE(c.Paste(c.Data));
    EXPECT_EQ(Text(), QStringLiteral("A") + c.Inserted + QStringLiteral("B"));
    EXPECT_TRUE(Modified);
    EXPECT_EQ(TempEntries(), before);
  }
  // The lists compare names only, so the content is checked as well: a paste that had overwritten
  // the file would pass the check above.
  EXPECT_EQ(GetBytes(temp + QStringLiteral("/clipb.txt")), "someone else's");
  // The temporary folder is not the test's own folder, which TearDown clears, so the planted file
  // has to be removed here.
  QFile::remove(temp + QStringLiteral("/clipb.txt"));

  Reset();
  QImage bitmap(5, 5, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  EXPECT_TRUE(Io.PasteBitmap(bitmap));
  EXPECT_EQ(Pictures(Text()), 1);
  EXPECT_TRUE(Modified);
  Reset();
  // A null image is refused before the document changes, and its message carries no reason in
  // brackets, unlike the text pastes.
  EXPECT_FALSE(Io.PasteBitmap(QImage()));
  EXPECT_EQ(LastErr().Code, kDocBitmapPasteFailed);
  EXPECT_EQ(LastErr().Text, "Unable to paste data");
  EXPECT_FALSE(Modified);
}

TEST_F(DocInsert, ClipboardDataThatCannotBeWrittenIsRefusedByItsKind) {
  // The temporary folder's place taken by a file: nothing can be made in it.
  const QString temp = QString::fromStdString(TempDir());
  const QString aside = temp + QStringLiteral(".aside");
  // The test's own folder lies below the temporary one and moves away with it. Until it is moved
  // back, Write and Path have no folder to work in, so the cases paste from memory only.
  QDir().rename(temp, aside);
  ASSERT_TRUE(PutBytes(temp, "not a folder"));
  const struct {
    std::function<bool()> Paste;
    uint16_t Code;
  } cases[] = {
      {[this] { return Io.PasteText("text"); }, kDocPasteTextFailed},
      {[this] { return Io.PasteRtf("{\\rtf1 rtf}"); }, kDocPasteRtfFailed},
      {[this] { return Io.PasteHtml("<b>html</b>"); }, kDocPasteHtmlFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    // Works on the control alone and needs no files, so it can run while the folder is away.
    Reset();
    EXPECT_FALSE(c.Paste());
    EXPECT_EQ(LastErr().Code, c.Code);
    EXPECT_EQ(LastErr().Text.rfind("Unable to paste data (", 0), 0u) << LastErr().Text;
    EXPECT_EQ(Text(), QStringLiteral("AB"));
    EXPECT_FALSE(Modified);
  }
  // The file goes first, because QDir::rename does not replace an existing target. The folder must
  // be back before TearDown, which removes the test's own folder inside it.
  QFile::remove(temp);
  QDir().rename(aside, temp);
}

TEST_F(DocInsert, FileImportOffersTheOpenDialogAndInsertsTheChosenFile) {
  Reset();
  const QString file = Write("chapter.rtf", "{\\rtf1\\ansi a chapter}");
  // The answer is queued beforehand, because ImportFile does not return until its dialog has been
  // answered.
  AnswerNextFileDialog(file.toStdString());
  Io.ImportFile();
  EXPECT_EQ(Text(), QStringLiteral("Aa chapterB"));
  EXPECT_TRUE(Modified);
  Reset();
  // Cancelling is no error: the text, the flag and the reports all stay as Reset left them.
  AnswerNextModal(QDialog::Rejected);
  Io.ImportFile();
  EXPECT_EQ(Text(), QStringLiteral("AB"));
  EXPECT_FALSE(Modified);
  EXPECT_TRUE(Reported.empty());
  // Returns how many queued answers were left over. Zero shows that both dialogs really opened.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}
