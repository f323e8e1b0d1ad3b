// How the document editor window loads, saves and inserts files: the
// program's own document file and the text control's formats, File >
// Import, and clipboard or dropped data put in at the caret.
//
// The editor window owns one TDocEditorIo and lends it its editor frame's
// control, page record and the frame's hooks. Failures of the editor's
// operations go into the thread's last-error record (ui reads them there);
// a failed load and a failed import are reported at once.
//
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "documents/wp/PageValues.h"

class QWidget;
class TTXTextControl;

// Codes of the last-error record and of reports.
constexpr uint16_t kDocViewerOpenFailed = 5104;
constexpr uint16_t kDocViewerPrintFailed = 5105;
constexpr uint16_t kDocImportFailed = 5107;
constexpr uint16_t kDocInsertFailed = 5108;
constexpr uint16_t kDocOpenFailed = 5109;
constexpr uint16_t kDocSaveFailed = 5110;
constexpr uint16_t kDocBitmapPasteFailed = 5128;
constexpr uint16_t kDocJpegFailed = 5129;
constexpr uint16_t kDocPasteTextFailed = 5130;
constexpr uint16_t kDocPasteRtfFailed = 5131;
constexpr uint16_t kDocPasteHtmlFailed = 5132;

inline constexpr const char* kDocOpenFailedText = "Unable to open '%s' (%s)";
inline constexpr const char* kDocViewerOpenFailedText = "Unable to open document '%s' (%s)";
inline constexpr const char* kDocViewerPrintFailedText = "Error printing document '%s' (%s)";
inline constexpr const char* kDocImportFailedText = "Unable to import file '%s' (%s)";
inline constexpr const char* kNoTextControlText = "TextControl not created";

// What a file inserts as, by its extension (any case): 1 ".bmp", 2 ".doc",
// 3 ".txt", 4 ".htm"/".html", 5 ".rtf", 6 ".jpg", 7 ".gif", 0 anything else.
enum TDocInsertKind { ikNone = 0, ikBitmap, ikWord, ikText, ikHtml, ikRtf, ikJpeg, ikGif };
int GetInsertKind(const QString& fileName);
inline bool CanInsertFile(const QString& fileName) { return GetInsertKind(fileName) != ikNone; }

class TDocEditorIo {
 public:
  // Lent by the editor window: its frame's control (null before the frame
  // made one) and page record (the paper index the file keeps).
  TTXTextControl* Control = nullptr;
  TPageValues* PageRecord = nullptr;
  // The frame's hooks: its Modified flag, its list of the document's
  // fields, and the bars attached to the control once it has a document.
  std::function<void(bool)> SetModified;
  std::function<void()> RebuildFieldList;
  std::function<void()> AttachTools;
  // Owns the import dialog.
  QWidget* Owner = nullptr;

  // Loads the file in the control's format (3: the program's own file);
  // afterwards the caret is at the start and the document unmodified.
  // Failure is reported (5109).
  bool LoadDocument(const QString& file, int format);
  // Writes the document; success clears Modified. Failure: last error 5110
  // with the reason, Modified and the old file unchanged.
  bool SaveDocument(const QString& file, int format);
  // The same with the file written and synced on the writer thread
  // (documents/wp/WpFiles.h): the document's bytes are taken now (false as
  // above when they cannot be), Modified is cleared, and `written` runs on
  // the GUI thread once the file is whole on disk (true) or its write failed
  // (false: last error 5110 with the reason, Modified set again). It does
  // not run once this has gone. Saves of one file land in the order made.
  bool SaveDocumentLater(const QString& file, int format, std::function<void(bool written)> written);

  // File > Import: the open dialog, then ImportChosen.
  void ImportFile();
  // Inserts the chosen file; failure is reported (5107) and leaves Modified.
  bool ImportChosen(const QString& file);
  // Inserts a file at the caret by its kind: documents as text, pictures as
  // a character. `pasting`: clipboard or dropped data. Success marks the
  // document modified and has its fields listed again.
  bool InsertFile(const QString& file, bool pasting);
  // A JPEG file as a picture, a character at the caret or placed on the
  // page shown; anything else named ".jpg" fails (5129).
  bool InsertJpegFile(const QString& file, bool asCharacter);
  // Clipboard data through a file of its kind in the temporary folder
  // ("clipb.txt", "clipb.rtf", "clipb.html"), deleted afterwards.
  bool PasteText(const QByteArray& data) { return PasteThroughFile(data, "clipb.txt", kDocPasteTextFailed); }
  bool PasteRtf(const QByteArray& data) { return PasteThroughFile(data, "clipb.rtf", kDocPasteRtfFailed); }
  bool PasteHtml(const QByteArray& data) { return PasteThroughFile(data, "clipb.html", kDocPasteHtmlFailed); }
  // A dropped or pasted picture, as a character at the caret (5128).
  bool PasteBitmap(const QImage& image);

  // The page record in use: the lent one, else one of our own.
  TPageValues& Page() { return PageRecord ? *PageRecord : fOwnPage; }

 private:
  bool PasteThroughFile(const QByteArray& data, const char* name, uint16_t failCode);
  // The save of both: the document to the file (or, while a capture lives,
  // to the capture), Modified cleared; failure as SaveDocument's.
  bool SaveInto(const QString& file, int format);
  void Modified(bool modified) {
    if (SetModified) SetModified(modified);
  }

  TPageValues fOwnPage;
  // Lives as long as this: the writer's results for it are dropped after.
  std::shared_ptr<char> fAlive = std::make_shared<char>();
};
