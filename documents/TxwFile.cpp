/*
 * Reads and writes the program's own document files, a small binary page header followed by RTF,
 * and passes other formats straight to the control. Loading sniffs the first bytes for the layout,
 * sets the page on the control and then loads the text from the offset found. Saving goes the
 * other way, taking the page from the control and putting the header in front. Failures come back
 * as false with a text in error.
 */
#include "documents/TxwFile.h"

#include <QFile>
#include <QTextDocument>
#include <QtEndian>

#include "documents/ControlErrors.h"
#include "documents/wp/ControlPage.h"
#include "documents/wp/FPageSetup.h"
#include "documents/wp/TXTextControl.h"
#include "ui/rtf/RtfExtras.h"
#include "ui/rtf/RtfWriter.h"

namespace {

bool InFileRange(int32_t twips) { return twips >= kMinPageTwips && twips <= kMaxPageTwips; }

int32_t Int32At(const QByteArray& bytes, int offset) {
  return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

bool RtfAt(const QByteArray& bytes, int offset) {
  return bytes.size() >= offset + 5 && bytes.mid(offset, 5) == "{\\rtf";
}

void PutInt32(QByteArray& bytes, int32_t value) {
  char raw[4];
  qToLittleEndian<qint32>(value, raw);
  bytes.append(raw, 4);
}

}  // namespace

// The layout is little-endian: the tag at 0, the margins at 4, 8, 12 and 16, height at 20, width
// at 24 and a 16-bit paper index at 28, 30 bytes in all. SniffTxw reads the same offsets, so both
// have to change together.
QByteArray TxwHeaderBytes(const TPageValues& page) {
  QByteArray bytes;
  bytes.reserve(kTxwHeaderSize);
  for (int32_t value : {kTxwTag, page.MarginL, page.MarginT, page.MarginR, page.MarginB, page.Height, page.Width})
    PutInt32(bytes, value);
  char index[2];
  qToLittleEndian<quint16>(static_cast<quint16>(page.PaperIndex), index);
  bytes.append(index, 2);
  return bytes;
}

TTxwLayout SniffTxw(const QByteArray& head) {
  TTxwLayout layout;
  if (head.size() >= 4 && Int32At(head, 0) == kTxwTag) {
    if (head.size() < kTxwHeaderSize) {
      layout.Reason = QStringLiteral("the file ends inside its page header");
      return layout;
    }
    layout.Readable = true;
    layout.Offset = kTxwHeaderSize;
    TPageValues page;
    page.MarginL = Int32At(head, 4);
    page.MarginT = Int32At(head, 8);
    page.MarginR = Int32At(head, 12);
    page.MarginB = Int32At(head, 16);
    page.Height = Int32At(head, 20);
    page.Width = Int32At(head, 24);
    page.PaperIndex = qFromLittleEndian<quint16>(head.constData() + 28);
    const bool sane = InFileRange(page.MarginL) && InFileRange(page.MarginT) && InFileRange(page.MarginR) &&
                      InFileRange(page.MarginB) && InFileRange(page.Height) && InFileRange(page.Width);
    // One value out of range discards the whole page, not just that value. The file stays readable
    // from behind the header, with HasHeader false and the default page.
    if (sane) {
      // An index past the list names no paper: the size is a typed one.
      if (page.PaperIndex > kPaperCustom) page.PaperIndex = kPaperCustom;
      layout.Page = page;
      layout.HasHeader = true;
    }
    return layout;
  }
  // No header: RTF after the tag's place, or a renamed RTF file.
  if (RtfAt(head, 4)) {
    // The four bytes in front may hold anything but the tag, which was tested above.
    layout.Readable = true;
    layout.Offset = 4;
  } else if (RtfAt(head, 0)) {
    layout.Readable = true;
    layout.Offset = 0;
  } else {
    layout.Reason = QStringLiteral("not a document file");
  }
  return layout;
}

TTxwLayout SniffTxwFile(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) {
    TTxwLayout layout;
    layout.Reason = input.errorString();
    return layout;
  }
  // Enough for each test in SniffTxw: a full header, or the nine bytes needed to see "{\rtf" at
  // offset 4.
  return SniffTxw(input.read(kTxwHeaderSize + 5));
}

bool LoadTxwInto(TTXTextControl& control, const QString& file, const TTxwLayout& layout, QString& error) {
  if (!layout.Readable) {
    error = layout.Reason;
    return false;
  }
  ApplyPageToControl(control, layout.Page);
  TControlErrors errors(control);
  if (control.Load(file, layout.Offset, kWpFormatOwn)) return true;
  error = errors.Or(QStringLiteral("the document could not be read"));
  return false;
}

bool SaveTxwFrom(TTXTextControl& control, const QString& file, TPageValues& page, QString& error) {
  // Only the paper index is taken from the caller; the rest of page is overwritten from the
  // control, even if the save then fails.
  page = PageOfControl(control, page.PaperIndex);
  // The text's own page values say the same as the header.
  ReportPageToSave(control);
  // The header and the document go into one new file beside the target,
  // which takes the target's place (and permissions) only when whole.
  TControlErrors errors(control);
  if (control.Save(file, TxwHeaderBytes(page), kWpFormatOwn)) return true;
  error = errors.Or(QStringLiteral("the document could not be written"));
  return false;
}

bool LoadDocumentFile(TTXTextControl& control, const QString& file, int format, TPageValues& page, QString& error) {
  if (format == kWpFormatOwn) {
    const TTxwLayout layout = SniffTxwFile(file);
    // Without a usable header the caller's page is left as it was. With one it is already replaced
    // before the load, which can still fail.
    if (layout.HasHeader) page = layout.Page;
    return LoadTxwInto(control, file, layout, error);
  }
  TControlErrors errors(control);
  if (!control.Load(file, 0, format)) {
    error = errors.Or(QStringLiteral("the document could not be read"));
    return false;
  }
  // The page comes from what the load reported, so this can only follow a successful one.
  AdoptReportedPage(control);
  return true;
}

bool SaveDocumentFile(TTXTextControl& control, const QString& file, int format, TPageValues& page, QString& error) {
  if (format == kWpFormatOwn) return SaveTxwFrom(control, file, page, error);
  ReportPageToSave(control);
  TControlErrors errors(control);
  if (control.Save(file, 0, format)) return true;
  error = errors.Or(QStringLiteral("the document could not be written"));
  return false;
}

QByteArray BlankTxwDocument() {
  const TPageValues page;
  TRtfExtras extras;
  // This order, width and height first, is that of the RTF page attributes 0 to 5 and differs from
  // the header's. Both are filled from the same default page, so the two parts of the blank file
  // agree.
  const int values[6] = {page.Width, page.Height, page.MarginL, page.MarginT, page.MarginR, page.MarginB};
  for (int i = 0; i < 6; ++i) extras.Page.SetAttribute(i, values[i]);
  QTextDocument empty;
  return TxwHeaderBytes(page) + WriteRtf(empty, &extras);
}
