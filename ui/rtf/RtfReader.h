// Reads RTF into a QTextDocument, replacing its content.
//
// What is read: text in any code page (\ansicpg, \pc, \pca, \mac, font
// charsets, \uN with \ucN), the font and colour tables, character formats
// (font, size, colour, highlight, bold, italic, underline, strike-out),
// paragraph formats (alignment, indents, spacing, tab stops, page breaks),
// rich-edit bullets and numbering (\pn), HYPERLINK fields as anchors,
// PNG and JPEG pictures. Table rows read as one paragraph with the cells
// separated by tabs. Pictures of other kinds and OLE objects become one
// placeholder character that keeps the group's bytes for the writer.
// Skipped whole: style sheets, the info group, list tables, headers,
// footers, footnotes, hidden text, every "{\*...}" group we do not know.
//
// Bad input never throws: group depth is bounded (deeper braces read flat),
// control words and parameters are bounded, and whatever could be read stays
// in the document with the result flagged damaged.
#pragma once

#include <QByteArray>

class QTextDocument;

struct TRtfReadResult {
  bool IsRtf = true;     // false: the bytes did not start with "{\rtf" and were read as plain text
  bool Damaged = false;  // truncated, unbalanced or otherwise cut short
};

// True when the bytes start with "{\rtf", as the rich edit decides.
bool LooksLikeRtf(const QByteArray& bytes);

// Replaces the document's content with the RTF (or, for other bytes, the
// UTF-8 plain text).
TRtfReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document);
