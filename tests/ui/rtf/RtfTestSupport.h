// Helpers shared by the RTF tests: fixtures from the source tree, the
// character format at a position, and what a test compares of a format.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

inline QByteArray RtfFixture(const std::string& name) {
  QFile file(QString::fromStdString(std::string(CV_TESTS_SOURCE_DIR) + "/ui/rtf/fixtures/" + name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline QString RtfFixturePath(const std::string& name) {
  return QString::fromStdString(std::string(CV_TESTS_SOURCE_DIR) + "/ui/rtf/fixtures/" + name);
}

// The format of the character at a position (not the one before it).
inline QTextCharFormat FormatAt(const QTextDocument& doc, int position) {
  QTextCursor cursor(const_cast<QTextDocument*>(&doc));
  cursor.setPosition(position);
  cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
  return cursor.charFormat();
}

// The format of the first character of the first occurrence of a text.
inline QTextCharFormat FormatOf(const QTextDocument& doc, const QString& needle) {
  const qsizetype at = doc.toPlainText().indexOf(needle);
  return FormatAt(doc, static_cast<int>(at < 0 ? 0 : at));
}

// What the program shows of a character: compared through read, write, read.
inline QString FormatSummary(const QTextCharFormat& f) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
      .arg(f.fontFamilies().toStringList().value(0))
      .arg(f.fontPointSize())
      .arg(f.fontWeight())
      .arg(f.fontItalic())
      .arg(f.fontUnderline())
      .arg(f.fontStrikeOut())
      .arg(f.foreground().style() == Qt::NoBrush ? QString("-") : f.foreground().color().name())
      .arg(f.background().style() == Qt::NoBrush ? QString("-") : f.background().color().name())
      .arg(f.anchorHref());
}

inline QByteArray PngBytes(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The tables of a document in document order, nested ones after their parent.
inline std::vector<QTextTable*> TablesOf(const QTextDocument& doc) {
  std::vector<QTextTable*> tables;
  std::vector<QTextFrame*> frames{doc.rootFrame()};
  for (size_t i = 0; i < frames.size(); ++i) {
    for (QTextFrame* child : frames[i]->childFrames()) {
      frames.push_back(child);
      if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
    }
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [](QTextTable* a, QTextTable* b) { return a->firstPosition() < b->firstPosition(); });
  return tables;
}

// A table's cell texts, row by row ("|" between cells, paragraphs joined by
// "/", those of tables nested in a cell included).
inline QStringList TableRows(const QTextTable& table) {
  QStringList rows;
  for (int r = 0; r < table.rows(); ++r) {
    QStringList cells;
    for (int c = 0; c < table.columns(); ++c) {
      const QTextTableCell cell = table.cellAt(r, c);
      QStringList paragraphs;
      for (QTextBlock block = cell.firstCursorPosition().block();
           block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next())
        paragraphs << block.text();
      cells << paragraphs.join(u'/');
    }
    rows << cells.join(u'|');
  }
  return rows;
}
