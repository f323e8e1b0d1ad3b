// The program's own document file (".txw"): a 30-byte page header, then the
// document as the text control writes it (our RTF).
//
//   0  int32  tag, always 23
//   4  int32  margin left, top, right, bottom (twips), four values
//  20  int32  page height, then page width (twips)
//  28  u16    the paper's position in the page setup dialog's list
//  30  ...    the document
//
// All integers are little-endian. Files that do not start with the tag are
// still opened when they hold RTF right after the tag's place or from their
// first byte (an RTF file renamed): they get a one-inch margin on an A4
// page. Header values outside the page range a file may carry give the
// same default page; the text is loaded all the same.
//
// Saving writes the header and the document to a new file beside the old
// one and renames it over it: a failure at any byte leaves the old file
// whole. Tests make saves fail through SetWpSaveFaultLimit
// (documents/wp/WpFiles.h), which counts the header's bytes too.
//
// GUI thread only (the text control).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "documents/wp/PageValues.h"

class TTXTextControl;

constexpr int32_t kTxwTag = 23;
constexpr int kTxwHeaderSize = 30;

// Where a document file's text starts and which page it brings.
struct TTxwLayout {
  bool Readable = false;
  QString Reason;          // why not, when not
  qint64 Offset = 0;       // 30, 4 or 0
  bool HasHeader = false;  // the page came from the file's header
  TPageValues Page;        // the file's page, or the default page
};

// The 30 header bytes of a page.
QByteArray TxwHeaderBytes(const TPageValues& page);
// The layout of a file from its first bytes (at least 30 when it has them).
TTxwLayout SniffTxw(const QByteArray& head);
// The same read from the file; not readable when it cannot be opened.
TTxwLayout SniffTxwFile(const QString& file);

// Loads the file's text into the control with the page the layout gives
// (its size and margins set before the text is read). False with the
// reason; the control keeps whatever it had read.
bool LoadTxwInto(TTXTextControl& control, const QString& file, const TTxwLayout& layout, QString& error);

// Writes the control's page (with the paper index of `page`) and document
// as a whole new file. `page` takes the control's page values. False with
// the reason; the old file is then unchanged.
bool SaveTxwFrom(TTXTextControl& control, const QString& file, TPageValues& page, QString& error);

// A document in any of the control's formats (3: the program's own file).
// Format 3 takes the page from the file's header (`page` then takes it too)
// or the default page; the others take each page value the file has. False
// with the reason.
bool LoadDocumentFile(TTXTextControl& control, const QString& file, int format, TPageValues& page, QString& error);
// Writes the document with the control's page (format 3: the header with
// `page`'s paper index, in one piece). False with the reason.
bool SaveDocumentFile(TTXTextControl& control, const QString& file, int format, TPageValues& page, QString& error);

// A blank document as a whole file: the default page, no text.
QByteArray BlankTxwDocument();
