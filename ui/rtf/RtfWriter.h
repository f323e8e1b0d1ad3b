// Writes a QTextDocument as RTF: 7-bit, deterministic (the same document
// gives the same bytes), and stable under our reader: writing what the
// reader made of our output gives the same bytes again.
//
// Layout: "{\rtf1\ansi\ansicpg1252\deff0\deflang1033", the font table in
// order of first use (f0 the document's default font), the colour table in
// order of first use, "\viewkind4\uc1", then per block "\pard" with its
// properties, the runs with toggles (\b / \b0 ...) and "\par"; "}" at the end.
// Text above 0x7F is "\'hh" where code page 1252 has the character, else
// "\uN?". Links (anchors) are HYPERLINK fields; pictures keep their original
// bytes; groups the reader kept are written back verbatim.
#pragma once

#include <QByteArray>

class QTextDocument;

QByteArray WriteRtf(const QTextDocument& document);
