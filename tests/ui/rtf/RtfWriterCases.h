// Small documents built in code: the writer's golden files, the unrtf
// oracle's inputs and seeds of the round-trip fuzz target.
#pragma once

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "ui/rtf/RtfTestSupport.h"
#include "ui/rtf/RtfWriter.h"

// Build makes a new document on each call, so a caller can build a case twice and compare the
// results. Name also picks the golden file: "plain" is compared with golden_plain.rtf, so a
// renamed case needs its fixture renamed too.
struct TWriterCase {
  const char* Name;
  std::function<std::unique_ptr<QTextDocument>()> Build;
};

// The font is fixed here because a QTextDocument otherwise takes the application's default, and
// the written bytes would then differ from one machine to another.
inline std::unique_ptr<QTextDocument> NewRtfTestDocument() {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDefaultFont(QFont("Arial", 10));
  return doc;
}

// The callback starts from an empty format, so only the properties it sets are present; the rest
// of the run's look comes from the document's default font.
inline QTextCharFormat RtfTestFormat(const std::function<void(QTextCharFormat&)>& set) {
  QTextCharFormat format;
  set(format);
  return format;
}

// Calling this builds no document; that happens only when a case's Build runs. A new entry here
// needs a golden file and is also picked up by AllFixtures.
inline std::vector<TWriterCase> WriterCases() {
  return {
      {"plain",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         c.insertText("Hello, world");
         // Two breaks in a row leave an empty paragraph between the texts, three blocks in all.
         c.insertBlock();
         c.insertBlock();
         c.insertText("Second paragraph");
         return doc;
       }},
      {"formats",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         c.insertText("plain ");
         c.insertText("bold", RtfTestFormat([](auto& f) { f.setFontWeight(QFont::Bold); }));
         // Without a format argument the text takes the format of the character before the cursor,
         // so this space is bold, and each later space likewise continues the run it follows.
         c.insertText(" ");
         c.insertText("italic", RtfTestFormat([](auto& f) { f.setFontItalic(true); }));
         c.insertText(" ");
         c.insertText("underlined", RtfTestFormat([](auto& f) { f.setFontUnderline(true); }));
         c.insertText(" ");
         c.insertText("struck", RtfTestFormat([](auto& f) { f.setFontStrikeOut(true); }));
         c.insertText(" ");
         c.insertText("red", RtfTestFormat([](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
         c.insertText(" ");
         c.insertText("marked", RtfTestFormat([](auto& f) { f.setBackground(QColor(255, 255, 0)); }));
         c.insertText(" ");
         c.insertText("big serif", RtfTestFormat([](auto& f) {
                        f.setFontPointSize(16);
                        f.setFontFamilies(QStringList{"Times New Roman"});
                        f.setFontStyleHint(QFont::Serif);
                      }));
         c.insertText(" ");
         c.insertText("mono", RtfTestFormat([](auto& f) {
                        f.setFontFamilies(QStringList{"Courier New"});
                        f.setFontStyleHint(QFont::TypeWriter);
                      }));
         return doc;
       }},
      {"escapes",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         // Covers the three characters with a meaning in RTF syntax, a tab, a line separator
         // inside the paragraph, letters and signs that code page 1252 has, two CJK characters it
         // lacks, and an emoji that UTF-16 stores as two code units.
         c.insertText(QString::fromUtf8("back\\slash {braces}\ttab") + QChar(0x2028) +
                      QString::fromUtf8("line Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"));
         return doc;
       }},
      {"paragraphs",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         QTextBlockFormat centred;
         centred.setAlignment(Qt::AlignHCenter);
         // The first block exists from the start, so it is reformatted in place; the later ones
         // get their format as they are inserted.
         c.setBlockFormat(centred);
         c.insertText("Centred title");
         QTextBlockFormat indented;
         indented.setLeftMargin(24);
         indented.setRightMargin(12);
         // A negative indent makes a hanging paragraph: with a left margin of 24 the first line
         // starts at 12 and the following lines at 24.
         indented.setTextIndent(-12);
         indented.setTopMargin(4);
         indented.setBottomMargin(8);
         indented.setTabPositions({QTextOption::Tab(48, QTextOption::LeftTab)});
         c.insertBlock(indented);
         c.insertText("Indented\twith a tab stop");
         QTextBlockFormat right;
         right.setAlignment(Qt::AlignRight);
         right.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
         // The given format replaces the previous block's instead of adding to it, so the margins
         // and the tab stop above do not carry over.
         c.insertBlock(right);
         c.insertText("Right, on a new page");
         QTextBlockFormat justified;
         justified.setAlignment(Qt::AlignJustify);
         c.insertBlock(justified);
         c.insertText("Justified");
         return doc;
       }},
      {"lists",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         c.insertText("Before");
         c.insertBlock();
         c.createList(QTextListFormat::ListDisc);
         c.insertText("apple");
         // A plain insertBlock copies the current block's format, list membership included, so
         // "pear" becomes the second item.
         c.insertBlock();
         c.insertText("pear");
         // An empty block format belongs to no list, which ends the bullets before the numbered
         // list is created; the same step below puts "After" outside both lists.
         c.insertBlock(QTextBlockFormat());
         c.createList(QTextListFormat::ListDecimal);
         c.insertText("first");
         c.insertBlock();
         c.insertText("second");
         c.insertBlock(QTextBlockFormat());
         c.insertText("After");
         return doc;
       }},
      {"link_and_picture",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         c.insertText("Read ");
         c.insertText("the notes", RtfTestFormat([](auto& f) {
                        f.setAnchor(true);
                        f.setAnchorHref("http://127.0.0.1/notes");
                        f.setFontUnderline(true);
                      }));
         // The empty format is passed on purpose: without it this text would inherit the link and
         // the underline of the run before.
         c.insertText(" and see ", QTextCharFormat());
         QImage red(3, 2, QImage::Format_RGB32);
         red.fill(qRgb(200, 10, 10));
         // The resource is registered under the same name the image format uses, which is how the
         // document finds the pixels. The bitmap is 3 by 2 but shown at 30 by 20, so the stored
         // and the displayed size cannot be mixed up unnoticed.
         doc->addResource(QTextDocument::ImageResource, QUrl("red.png"), red);
         QTextImageFormat picture;
         picture.setName("red.png");
         picture.setWidth(30);
         picture.setHeight(20);
         c.insertImage(picture);
         c.insertText(".");
         return doc;
       }},
      {"table",
       [] {
         auto doc = NewRtfTestDocument();
         QTextCursor c(doc.get());
         c.insertText("Before the table");
         QTextTableFormat format;
         format.setBorder(1);
         format.setCellPadding(4);
         // One fixed width for each of the three columns, all different, so swapped columns would
         // show.
         format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120),
                                           QTextLength(QTextLength::FixedLength, 80),
                                           QTextLength(QTextLength::FixedLength, 160)});
         QTextTable* table = c.insertTable(3, 3, format);
         const char* texts[3][3] = {{"Name", "Size", "Notes"}, {"alpha", "10", "first row"}, {"beta", "20", ""}};
         for (int r = 0; r < 3; ++r)
           for (int col = 0; col < 3; ++col) table->cellAt(r, col).firstCursorPosition().insertText(texts[r][col]);
         // This goes in front of the text already there: the cell reads "Bold Name", with only the
         // first word bold, giving one cell with two runs.
         table->cellAt(0, 0).firstCursorPosition().insertText("Bold ", RtfTestFormat([](auto& f) {
           f.setFontWeight(QFont::Bold);
         }));
         // The cell's format is fetched, changed and set back, so its other properties stay as
         // they were; only the cell holding "10" is shaded.
         QTextTableCellFormat shaded = table->cellAt(1, 1).format().toTableCellFormat();
         shaded.setBackground(QColor(255, 255, 200));
         table->cellAt(1, 1).setFormat(shaded);
         // insertTable left the first cursor inside the first cell, so text meant to follow the
         // table needs a cursor moved to the document's end.
         QTextCursor end(doc.get());
         end.movePosition(QTextCursor::End);
         end.insertText("After the table");
         return doc;
       }},
  };
}

// Every fixture file and every writer case.
inline std::vector<QByteArray> AllFixtures() {
  // The fixture files come first, sorted by name, so the order is stable. The golden files lie in
  // the same folder and match the pattern, so they are included as well.
  std::vector<QByteArray> all;
  const QDir dir(RtfFixturePath(""));
  for (const QString& name : dir.entryList({"*.rtf"}, QDir::Files, QDir::Name))
    all.push_back(RtfFixture(name.toStdString()));
  // The temporary document lives until the end of this statement, long enough for WriteRtf to read
  // it.
  for (const TWriterCase& c : WriterCases()) all.push_back(WriteRtf(*c.Build()));
  return all;
}

