// Reads RTF into a QTextDocument, replacing its content.
//
// What is read: text in any code page (\ansicpg, \pc, \pca, \mac, font
// charsets, \uN with \ucN), the font and colour tables, character formats
// (font, size, colour, highlight, bold, italic, underline, strike-out),
// paragraph formats (alignment, indents, spacing, tab stops, page breaks,
// frames from \brdrl \brdrr \brdrt \brdrb \box with \brdrs \brdrdb \brdrw
// \brsp, bar tabs as the frame's tab lines), named paragraph styles
// (\stylesheet, \sN), lists (rich-edit \pn and Word's \listtable,
// \listoverridetable, \ls, \ilvl), tables (\trowd \cellx \intbl \cell \row
// with cell borders and shading; nested tables by \itap \nestcell \nestrow)
// as QTextTables, HYPERLINK fields as anchors, CVLINK fields as project
// links, the result text of any other field (no field reads a file), PNG
// and JPEG pictures. Pictures of other kinds (WMF, EMF, ...) and OLE objects
// become one placeholder character that keeps the group's bytes for the
// writer. Given a TRtfExtras, also the page set-up (\paperw \paperh \margl
// \margr \margt \margb \landscape), the first header and footer and the
// style sheet's paragraph styles.
// Skipped whole: the info group, footnotes, hidden text, every "{\*...}"
// group we do not know; headers and footers when no TRtfExtras asks.
//
// Bad input never throws: group depth is bounded (deeper braces read flat),
// control words and parameters are bounded, tables too (63 cells a row,
// further ones join the last; nesting 4, deeper cells read as paragraphs;
// a table of more than 32767 rows stops the reading, flagged), and whatever
// could be read stays in the document with the result flagged damaged.
#pragma once

#include <QByteArray>

#include "ui/rtf/RtfExtras.h"

class QTextDocument;

struct TRtfReadResult {
  bool IsRtf = true;           // false: the bytes did not start with "{\rtf" and were read as plain text
  bool Damaged = false;        // truncated, unbalanced or otherwise cut short
  bool TableTooLarge = false;  // a table passed the row bound; the reading stopped there
};

// True when the bytes start with "{\rtf", as the rich edit decides.
bool LooksLikeRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF (or, for other bytes, the
// UTF-8 plain text). With extras: also fills the page values, the header and
// footer documents it points to and the styles.
TRtfReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document, TRtfExtras* extras = nullptr);
