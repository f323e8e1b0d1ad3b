// Loading and saving of the text control.
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFiles.h"
#include "ui/rtf/RtfExtras.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {

bool KnownFormat(int format) {
  return format == kWpFormatText || format == kWpFormatOwn || format == kWpFormatHtml || format == kWpFormatRtf ||
         format == kWpFormatWord;
}

// Word's own binary format is not read; Word's RTF is.
const QString kBinaryWordRefused = QStringLiteral(
    "The file is a Word document in Word's binary format, which is not read: only RTF saved under a .doc name is "
    "read as a Word document");

QString HtmlText(const QByteArray& bytes) {
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder.decode(bytes);
}

}  // namespace

bool TTXTextControl::ReadBytesAs(const QByteArray& bytes, int format, const QString& folder, QTextDocument& into) {
  switch (format) {
    case kWpFormatText:
      into.setPlainText(DecodePlainText(bytes));
      return true;
    case kWpFormatWord:
      if (!LooksLikeRtf(bytes)) {
        RaiseError(kWpErrFormat, kBinaryWordRefused);
        return false;
      }
      [[fallthrough]];
    case kWpFormatOwn:
    case kWpFormatRtf:
      ReadRtf(bytes, into);
      return true;
    case kWpFormatHtml: {
      auto* safe = qobject_cast<TSafeTextDocument*>(&into);
      if (safe) safe->SetResourceFolder(folder);
      into.setHtml(HtmlText(bytes));
      if (safe) {
        // Images are read now, while the chosen file's folder may be read, and kept.
        safe->PinImageResources();
        safe->SetResourceFolder(QString());
      }
      return true;
    }
    default:
      RaiseError(kWpErrFormat, QStringLiteral("Unknown document format %1").arg(format));
      return false;
  }
}

bool TTXTextControl::Load(const QString& file, qint64 offset, int format, bool insert) {
  if (!KnownFormat(format)) {
    RaiseError(kWpErrFormat, QStringLiteral("Unknown document format %1").arg(format));
    return false;
  }
  QByteArray bytes;
  QString error;
  int code = 0;
  if (!ReadFileFrom(file, offset, bytes, error, code)) {
    RaiseError(kWpErrRead, error, code);
    return false;
  }
  const QString folder = QFileInfo(file).absolutePath();
  if (insert) {
    TSafeTextDocument part;
    if (!ReadBytesAs(bytes, format, folder, part)) return false;
    InsertPart(part);
    return true;
  }
  // Refused bytes are refused before the document is touched.
  if (format == kWpFormatWord && !LooksLikeRtf(bytes)) {
    RaiseError(kWpErrFormat, kBinaryWordRefused);
    return false;
  }
  // The file is read into a new document, not laid out yet, which then
  // becomes the body: laid out once instead of after each step of the reader.
  auto* body = new TSafeTextDocument;
  body->setDocumentMargin(0);
  auto* header = document_->Header();
  auto* footer = document_->Footer();
  header->clear();
  footer->clear();
  styles_.clear();
  TRtfExtras extras;
  if (format == kWpFormatOwn || format == kWpFormatRtf || format == kWpFormatWord) {
    // RTF brings its page, header, footer and styles along.
    extras.Header = header;
    extras.Footer = footer;
    ReadRtf(bytes, *body, &extras);
    styles_ = extras.Styles;
  } else {
    ReadBytesAs(bytes, format, folder, *body);  // text and HTML are always read
  }
  AssignFieldIds(*body);
  AssignTableIds(*body);
  // The text item takes the body before it is laid out; the page's layout
  // then starts at the top and goes on between events.
  document_->PrepareBody(body);
  bodyItem_->setDocument(body);
  document_->ReplaceBody(body);
  ConnectBody();
  for (int i = 0; i < 6; ++i) pageAttributes_[i] = extras.Page.Attribute(i);
  inputPart_ = 0;
  SetHeaderFooter((header->isEmpty() ? 0 : kHeaderBit) | (footer->isEmpty() ? 0 : kFooterBit));
  RememberFields();
  fieldCurrent_ = 0;
  QTextCursor cursor(body);
  body->clearUndoRedoStacks();
  ResetUndoKinds();
  cursor.setPosition(0);
  SetTextCursor(cursor);
  Refresh();
  return true;
}

QByteArray TTXTextControl::BytesOf(int format) const {
  const TSafeTextDocument* body = document_->Body();
  switch (format) {
    case kWpFormatText:
      return body->toPlainText().toUtf8();
    case kWpFormatHtml:
      return body->toHtml().toUtf8();
    default: {
      // The page attributes set for this save, else the control's page; the
      // header and footer while they are switched on.
      TRtfExtras extras;
      const int current[6] = {PageWidth(), PageHeight(), PageMarginL(), PageMarginT(), PageMarginR(), PageMarginB()};
      for (int i = 0; i < 6; ++i) extras.Page.SetAttribute(i, pageAttributes_[i] > 0 ? pageAttributes_[i] : current[i]);
      if (document_->HeaderFooter() & kHeaderBit) extras.Header = document_->Header();
      if (document_->HeaderFooter() & kFooterBit) extras.Footer = document_->Footer();
      extras.Styles = styles_;
      return WriteRtf(*body, &extras);
    }
  }
}

bool TTXTextControl::SaveWith(int format,
                              const std::function<bool(const QByteArray&, QString&, int&)>& replaceFile) {
  if (!KnownFormat(format)) {
    RaiseError(kWpErrFormat, QStringLiteral("Unknown document format %1").arg(format));
    return false;
  }
  QString error;
  int code = 0;
  if (!replaceFile(BytesOf(format), error, code)) {
    RaiseError(kWpErrWrite, error, code);
    return false;
  }
  return true;
}

bool TTXTextControl::Save(const QString& file, qint64 offset, int format) {
  return SaveWith(format, [&](const QByteArray& bytes, QString& error, int& code) {
    return ReplaceFileWhole(file, offset, bytes, error, code);
  });
}

bool TTXTextControl::Save(const QString& file, const QByteArray& prefix, int format) {
  return SaveWith(format, [&](const QByteArray& bytes, QString& error, int& code) {
    return ReplaceFileWith(file, prefix, bytes, error, code);
  });
}
