/*
 * Moves documents between files and the text control, and puts files or clipboard data in at the
 * caret. Text, RTF and HTML from the clipboard are written to a temporary file and then take the
 * same path as a chosen file, InsertFile, which picks the control's call by the file's extension.
 * Failures are put in the last-error record, where ImportChosen picks up the reason for its
 * report. Modified is cleared by a load or save and set by a successful insertion, so the order of
 * the hook calls matters.
 */
#include "documents/DocFileIo.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "documents/ControlErrors.h"
#include "documents/TxwFile.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFiles.h"
#include "ui/forms/FileDialogs.h"

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// The hourglass while a file is read or written.
class TBusyCursor {
 public:
  // Qt stacks override cursors, so each one set needs exactly one restore; a copy would restore
  // twice.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The control's load format of a document kind.
int FormatOfKind(int kind) {
  // InsertFile handles pictures and unknown files itself, so the default stands for ikRtf there.
  switch (kind) {
    case ikWord: return kWpFormatWord;
    case ikText: return kWpFormatText;
    case ikHtml: return kWpFormatHtml;
    default: return kWpFormatRtf;
  }
}

}  // namespace

int GetInsertKind(const QString& fileName) {
  // Only the part after the last dot counts: "Report.old.DOC" gives "doc" and so ikWord, while
  // "photo.jpeg" matches nothing and gives ikNone.
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (extension == QLatin1String("bmp")) return ikBitmap;
  if (extension == QLatin1String("doc")) return ikWord;
  if (extension == QLatin1String("txt")) return ikText;
  if (extension == QLatin1String("htm") || extension == QLatin1String("html")) return ikHtml;
  if (extension == QLatin1String("rtf")) return ikRtf;
  if (extension == QLatin1String("jpg")) return ikJpeg;
  if (extension == QLatin1String("gif")) return ikGif;
  return ikNone;
}

// ---- load and save -------------------------------------------------------------

bool TDocEditorIo::LoadDocument(const QString& file, int format) {
  TBusyCursor busy;
  // Preset for the case of no control, where the short-circuit below skips the load that would
  // otherwise fill in the reason.
  QString error = QString::fromLatin1(kNoTextControlText);
  if (!Control || !LoadDocumentFile(*Control, file, format, Page(), error)) {
    DoError(kDocOpenFailed, 0, fmt::sprintf(kDocOpenFailedText, Utf8(file), Utf8(error)));
    return false;
  }
  if (RebuildFieldList) RebuildFieldList();
  Control->SetSelStart(0);
  // Comes after the steps above because the control's Change event sets the frame's flag; clearing
  // it earlier could leave a freshly loaded document marked as modified.
  Modified(false);
  if (AttachTools) AttachTools();
  return true;
}

bool TDocEditorIo::SaveDocument(const QString& file, int format) {
  // A save queued before this one lands first, and its outcome is known.
  FinishFileWrites();
  return SaveInto(file, format);
}

bool TDocEditorIo::SaveDocumentLater(const QString& file, int format, std::function<void(bool written)> written) {
  // Has to live before SaveInto runs: while it does, the save lands in its buffers instead of the
  // file, and these are then moved to the writer.
  TFileWriteCapture capture;
  if (!SaveInto(file, format)) return false;
  ReplaceFileLater(capture.Path, std::move(capture.Prefix), std::move(capture.Data), fAlive,
                   [this, written = std::move(written)](bool ok, const QString& reason, int) {
                     // SaveInto has already cleared Modified, so a failed write sets it again.
                     // Success leaves the flag alone, because the user may have edited the text
                     // since the bytes were taken.
                     if (!ok) {
                       SetLastErr(kDocSaveFailed, 0, Utf8(reason));
                       Modified(true);
                     }
                     if (written) written(ok);
                   });
  return true;
}

bool TDocEditorIo::SaveInto(const QString& file, int format) {
  TBusyCursor busy;
  QString error = QString::fromLatin1(kNoTextControlText);
  if (!Control || !SaveDocumentFile(*Control, file, format, Page(), error)) {
    SetLastErr(kDocSaveFailed, 0, Utf8(error));
    return false;
  }
  Modified(false);
  return true;
}

// ---- import and insertion ----------------------------------------------------------

void TDocEditorIo::ImportFile() {
  TFileDialogOptions options;
  options.Title = "Import File";
  // Files of other systems come in capitals too: both cases are listed.
  options.Filter =
      "Word 2000 Document (*.DOC)|*.DOC;*.doc|Text file (*.TXT)|*.TXT;*.txt|RTF format (*.RTF)|*.RTF;*.rtf";
  std::string path;
  if (!ChooseOpenFile(options, path, Owner)) return;
  ImportChosen(QString::fromStdString(path));
}

bool TDocEditorIo::ImportChosen(const QString& file) {
  if (InsertFile(file, false)) return true;
  // InsertFile has just recorded the reason, so an unknown type reads "Unable to import file
  // 'a.zip' (files of this type cannot be inserted)".
  DoError(kDocImportFailed, 0, fmt::sprintf(kDocImportFailedText, Utf8(file), LastErr().Text));
  return false;
}

bool TDocEditorIo::InsertFile(const QString& file, bool pasting) {
  if (!Control) {
    SetLastErr(kDocInsertFailed, 0, kNoTextControlText);
    return false;
  }
  const int kind = GetInsertKind(file);
  // Must be listening before the control is called, or the error text would be missed. For a JPEG
  // a second collector nests inside this one, which the depth count allows.
  TControlErrors errors(*Control);
  bool ok = false;
  switch (kind) {
    case ikNone:
      SetLastErr(kDocInsertFailed, 0, "files of this type cannot be inserted");
      break;
    case ikJpeg:
      ok = InsertJpegFile(file, pasting);
      break;
    case ikBitmap:
    case ikGif:
      ok = Control->ObjectInsertAsChar(kWpObjectImage, file, -1, 100, 100) != 0;
      break;
    default:
      ok = Control->Load(file, 0, FormatOfKind(kind), true);
      break;
  }
  // The two kinds left out have recorded their own failure already; writing here would replace the
  // JPEG's code and reason.
  if (!ok && kind != ikNone && kind != ikJpeg)
    SetLastErr(kDocInsertFailed, 0,
               fmt::sprintf("Unable to paste data (%d) - %s", kind,
                            Utf8(errors.Or(QStringLiteral("the file could not be inserted")))));
  Control->Refresh();
  // Only what went in changes the document.
  if (ok) {
    if (RebuildFieldList) RebuildFieldList();
    Modified(true);
  }
  return ok;
}

bool TDocEditorIo::InsertJpegFile(const QString& file, bool asCharacter) {
  if (!Control) {
    SetLastErr(kDocJpegFailed, 0, kNoTextControlText);
    return false;
  }
  {
    // The inner block closes the file before the control is asked to open it by name.
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
      SetLastErr(kDocJpegFailed, 0, fmt::sprintf("Unable to load image (%s)", Utf8(input.errorString())));
      return false;
    }
    // By the bytes, not the name.
    if (QImageReader::imageFormat(&input) != "jpeg") {
      SetLastErr(kDocJpegFailed, 0, "Unable to load image (not a valid JPEG)");
      return false;
    }
  }
  // The control keeps a JPEG as it is: no bitmap copy is needed.
  TControlErrors errors(*Control);
  // The fixed position is counted from the scroll position so that the picture lands in view:
  // scrolled to 5000, it goes to y 6000. Marking the document modified is left to InsertFile.
  const int id = asCharacter ? Control->ObjectInsertAsChar(kWpObjectImage, file, -1, 100, 100)
                             : Control->ObjectInsertFixed(kWpObjectImage, file, 1000, Control->ScrollPosY() + 1000,
                                                          100, 100);
  Control->Refresh();
  if (id == 0)
    SetLastErr(kDocJpegFailed, 0,
               fmt::sprintf("Unable to paste data (%s)", Utf8(errors.Or(QStringLiteral("not inserted")))));
  return id != 0;
}

bool TDocEditorIo::PasteThroughFile(const QByteArray& data, const char* name, uint16_t failCode) {
  // The name's extension must survive in the temporary path, since InsertFile chooses the format
  // by it. The failCode covers only trouble with this file; a failed insertion keeps the code
  // InsertFile recorded.
  const std::string path = CreateUniqueTempFile(name);
  const QString file = QString::fromStdString(path);
  QString reason;
  bool written = !path.empty();
  if (!written) {
    reason = QStringLiteral("no temporary file");
  } else {
    QFile out(file);
    // A short write counts as failure, and the flush brings out errors that buffering would hide
    // until the close.
    written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size() && out.flush();
    if (!written) reason = out.errorString();
  }
  if (!written) {
    if (!path.empty()) QFile::remove(file);
    SetLastErr(failCode, 0, fmt::sprintf("Unable to paste data (%s)", Utf8(reason)));
    return false;
  }
  const bool ok = InsertFile(file, true);
  QFile::remove(file);
  if (Control) Control->Refresh();
  return ok;
}

bool TDocEditorIo::PasteBitmap(const QImage& image) {
  if (!Control) {
    SetLastErr(kDocBitmapPasteFailed, 0, kNoTextControlText);
    return false;
  }
  // The control takes pictures from files: the bitmap goes through one.
  const std::string path = CreateUniqueTempFile("clipb.png");
  const QString file = QString::fromStdString(path);
  // Goes straight to the control rather than through InsertFile, which would refuse it: ".png" is
  // not among the kinds GetInsertKind knows. A null image or an empty path ends in the plain
  // failure message below.
  bool ok = !path.empty() && !image.isNull() && image.save(file, "PNG");
  if (ok) {
    TControlErrors errors(*Control);
    ok = Control->ObjectInsertAsChar(kWpObjectImage, file, -1, 100, 100) != 0;
    if (!ok && errors.Number != 0)
      SetLastErr(kDocBitmapPasteFailed, 0, fmt::sprintf("Unable to paste data (%s)", Utf8(errors.Text)));
    else if (!ok)
      SetLastErr(kDocBitmapPasteFailed, 0, "Unable to paste data");
  } else {
    SetLastErr(kDocBitmapPasteFailed, 0, "Unable to paste data");
  }
  // Runs after a failed save as well, so a partly written picture does not stay behind.
  if (!path.empty()) QFile::remove(file);
  Control->Refresh();
  if (ok) {
    if (RebuildFieldList) RebuildFieldList();
    Modified(true);
  }
  return ok;
}
