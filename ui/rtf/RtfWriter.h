// Writes a QTextDocument as RTF: 7-bit, deterministic (the same document
// gives the same bytes), and stable under our reader: writing what the
// reader made of our output gives the same bytes again.
//
// Layout: "{\rtf1\ansi\ansicpg1252\deff0\deflang1033", the font table in
// order of first use (f0 the document's default font), the colour table in
// order of first use, the style sheet (when paragraphs or the extras name
// styles), the page set-up (when the extras give one), "\viewkind4\uc1",
// the header and footer groups (when the extras hold them), then per block
// "\pard" with its properties, the runs with toggles (\b / \b0 ...) and
// "\par"; tables as rows of "\trowd ... \cellx", "\intbl" paragraphs ending
// in "\cell", and "\row" (nested ones with \itap, \nestcell and
// "{\*\nesttableprops ... \nestrow}"); "}" at the end.
// Text above 0x7F is "\'hh" where code page 1252 has the character, else
// "\uN?". Links (anchors) are HYPERLINK fields, project links CVLINK fields;
// pictures keep their original PNG or JPEG bytes, other images are written
// as PNG; groups the reader kept are written back verbatim.
#pragma once

#include <QByteArray>

#include "ui/rtf/RtfExtras.h"

class QTextDocument;

QByteArray WriteRtf(const QTextDocument& document, const TRtfExtras* extras = nullptr);
