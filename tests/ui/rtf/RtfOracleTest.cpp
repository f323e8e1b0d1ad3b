// Independent checks of our reader and writer against Debian's unrtf (reads
// our output) and pandoc (writes RTF for us).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <set>

#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfExtras.h"
#include "ui/rtf/RtfProperties.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfTestSupport.h"
#include "ui/rtf/RtfWriter.h"
#include "ui/rtf/RtfWriterCases.h"

namespace {

// Runs a tool on stdin bytes in a scratch folder; fails the test when the
// tool is missing.
QByteArray RunTool(const QString& tool, const QStringList& arguments, const QByteArray& input) {
  if (QStandardPaths::findExecutable(tool).isEmpty()) {
    ADD_FAILURE() << tool.toStdString() << " is not installed: run scripts/install-deps.sh";
    return {};
  }
  QTemporaryDir scratch;
  QProcess process;
  process.setWorkingDirectory(scratch.path());
  QStringList args = arguments;
  if (tool == "unrtf") {
    // unrtf reads files only; pictures it finds land in the scratch folder.
    QFile file(scratch.filePath("in.rtf"));
    file.open(QIODevice::WriteOnly);
    file.write(input);
    file.close();
    args << file.fileName();
  }
  process.start(tool, args);
  if (tool != "unrtf") process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

QString Collapse(QString text) {
  text.replace(QChar::LineSeparator, u' ').replace(QChar::Nbsp, u' ');
  return text.simplified();
}

// The plain text unrtf --text should give for a document: list markers as
// our pntext writes them, links as their field instruction's target (unrtf
// shows the instruction), pictures as the files unrtf saves, characters
// outside code page 1252 as one "?" per UTF-16 unit (the \uN? fallback),
// and the others as the low byte of their code point, which is what its
// text mode prints.
QString UnrtfExpectedText(const QTextDocument& doc) {
  QString out;
  int pictures = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (const QTextList* list = block.textList()) {
      if (list->format().style() != QTextListFormat::ListDisc) out += list->itemText(block) + u' ';
    }
    QString currentLink;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isAnchor()) {
        if (format.anchorHref() != currentLink) out += " \"" + format.anchorHref() + "\" ";
        currentLink = format.anchorHref();
        continue;
      }
      currentLink.clear();
      for (const QChar c : fragment.text()) {
        if (c == QChar::ObjectReplacementCharacter) out += QStringLiteral("pict%1.png").arg(++pictures, 3, 10, QChar('0'));
        else if (c == QChar::LineSeparator || c == QChar::Nbsp) out += u' ';
        else if (c.unicode() >= 0x80 && !Cp1252Byte(c.unicode())) out += u'?';
        else if (c.unicode() >= 0x80) out += QChar(c.unicode() & 0xFF);  // unrtf's text mode writes the low byte
        else out += c;
      }
    }
    out += u'\n';
  }
  return Collapse(out);
}

QString UnrtfText(const QByteArray& rtf) {
  QString text = QString::fromLatin1(RunTool("unrtf", {"--text"}, rtf));
  text.remove(QRegularExpression("###[^\\n]*"));
  text.remove(QRegularExpression("-{17}"));  // the line under its header
  return Collapse(text);
}

// Words: runs of letters and digits, any case.
std::vector<QString> Words(const QString& text) {
  std::vector<QString> words;
  QString word;
  for (const QChar c : text + u' ') {
    if (c.isLetterOrNumber()) {
      word += c.toCaseFolded();
    } else if (!word.isEmpty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

enum TMark { kBold, kItalic, kUnderline, kColour, kLink, kMarks };

// The words of a document carrying each mark (links excluded from the others,
// as unrtf shows link text differently).
std::vector<std::vector<QString>> MarkedWords(const QTextDocument& doc) {
  std::vector<std::vector<QString>> marked(kMarks);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    qsizetype i = 0;
    while (i < text.size()) {
      if (!text[i].isLetterOrNumber()) {
        ++i;
        continue;
      }
      qsizetype end = i;
      while (end < text.size() && text[end].isLetterOrNumber()) ++end;
      const QTextCharFormat f = FormatAt(doc, block.position() + static_cast<int>(i));
      const QString word = text.mid(i, end - i).toCaseFolded();
      if (f.isAnchor()) {
        marked[kLink].push_back(word);
      } else {
        if (f.fontWeight() >= QFont::DemiBold) marked[kBold].push_back(word);
        if (f.fontItalic()) marked[kItalic].push_back(word);
        if (f.fontUnderline()) marked[kUnderline].push_back(word);
        if (f.foreground().style() != Qt::NoBrush && f.foreground().color() != Qt::black) marked[kColour].push_back(word);
      }
      i = end;
    }
  }
  return marked;
}

// The words inside unrtf's <b>, <i>, <u> and coloured <font> markup.
std::vector<std::vector<QString>> UnrtfMarkedWords(const QByteArray& rtf) {
  QString html = QString::fromUtf8(RunTool("unrtf", {"--html"}, rtf));
  html = html.mid(html.indexOf("<body>"));
  std::vector<std::vector<QString>> marked(kMarks);
  int bold = 0, italic = 0, underline = 0, link = 0;
  std::vector<QString> fonts;  // colour of each open <font>, "" when it sets none
  static const QRegularExpression kTag("<(/?)([a-zA-Z]+)([^>]*)>");
  static const QRegularExpression kColourAttribute("color=\"(#[0-9a-fA-F]{6})\"");
  qsizetype at = 0;
  const auto addText = [&](QString text) {
    text.replace(QRegularExpression("&[a-zA-Z]+;|&#[0-9]+;"), " ");
    QString colour;
    for (const QString& f : fonts)
      if (!f.isEmpty()) colour = f;
    for (const QString& word : Words(text)) {
      if (link) continue;
      if (bold > 0) marked[kBold].push_back(word);
      if (italic > 0) marked[kItalic].push_back(word);
      if (underline > 0) marked[kUnderline].push_back(word);
      if (!colour.isEmpty() && colour != "#000000") marked[kColour].push_back(word);
    }
  };
  for (auto match = kTag.match(html, at); match.hasMatch(); match = kTag.match(html, at)) {
    addText(html.mid(at, match.capturedStart() - at));
    at = match.capturedEnd();
    const int step = match.captured(1).isEmpty() ? 1 : -1;
    const QString tag = match.captured(2).toLower();
    if (tag == "b") bold += step;
    else if (tag == "i") italic += step;
    else if (tag == "u") underline += step;
    else if (tag == "a") link += step;
    else if (tag == "font") {
      if (step > 0) fonts.push_back(kColourAttribute.match(match.captured(3)).captured(1).toLower());
      else if (!fonts.empty()) fonts.pop_back();
    }
  }
  return marked;
}

TEST(RtfOracles, UnrtfReadsOurTextAndFormats) {
  for (const TWriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<QTextDocument> doc = c.Build();
    const QByteArray rtf = WriteRtf(*doc);
    EXPECT_EQ(UnrtfText(rtf).toStdString(), UnrtfExpectedText(*doc).toStdString());
    const auto ours = MarkedWords(*doc);
    const auto theirs = UnrtfMarkedWords(rtf);
    for (int mark : {kBold, kItalic, kUnderline, kColour}) EXPECT_EQ(theirs[mark], ours[mark]) << "mark " << mark;
  }
}

struct TMarkdownCase {
  const char* Markdown;
  std::vector<const char*> Bold, Italic, Link;
  const char* Href = "";
};

std::vector<QString> Folded(const std::vector<const char*>& words) {
  std::vector<QString> out;
  for (const char* w : words) out.push_back(QString::fromUtf8(w).toCaseFolded());
  return out;
}

TEST(RtfOracles, PandocWritesRtfWeRead) {
  const TMarkdownCase cases[] = {
      {"Some *emphasis* here.", {}, {"emphasis"}, {}},
      {"Some **strong words** here.", {"strong", "words"}, {}, {}},
      {"Mixed ***both*** and _one_.", {"both"}, {"both", "one"}, {}},
      {"A [link text](http://127.0.0.1/x?y=1) here.", {}, {}, {"link", "text"}, "http://127.0.0.1/x?y=1"},
      {"- apple\n- pear 2\n", {}, {}, {}},
      {"1. first\n2. second\n", {}, {}, {}},
      {"# Heading One\n\nBody text.", {"heading", "one"}, {}, {}},
      {"| Name | Size |\n|------|------|\n| a1 | 10 |\n| b2 | 20 |\n", {}, {}, {}},
      {"€ — 日本 and Café", {}, {}, {}},
  };
  for (const TMarkdownCase& c : cases) {
    SCOPED_TRACE(c.Markdown);
    const QByteArray rtf = RunTool("pandoc", {"-f", "markdown", "-t", "rtf", "-s"}, c.Markdown);
    const QByteArray plain = RunTool("pandoc", {"-f", "markdown", "-t", "plain", "--wrap=none"}, c.Markdown);
    QTextDocument doc;
    const TRtfReadResult result = ReadRtf(rtf, doc);
    EXPECT_FALSE(result.Damaged);
    EXPECT_EQ(Words(doc.toPlainText()), Words(QString::fromUtf8(plain)));
    const auto marked = MarkedWords(doc);
    EXPECT_EQ(marked[kBold], Folded(c.Bold));
    EXPECT_EQ(marked[kItalic], Folded(c.Italic));
    EXPECT_EQ(marked[kLink], Folded(c.Link));
    if (!c.Link.empty()) EXPECT_EQ(FormatOf(doc, "link").anchorHref(), c.Href);
    // pandoc's list items are "\bullet\tab" paragraphs: the marker is text.
    if (QByteArray(c.Markdown).startsWith("- ")) EXPECT_TRUE(doc.toPlainText().startsWith(QChar(0x2022)));
    // pandoc's table rows are tables of ours.
    if (QByteArray(c.Markdown).startsWith("| ")) {
      ASSERT_EQ(TablesOf(doc).size(), 1u);
      EXPECT_EQ(TableRows(*TablesOf(doc)[0]), QStringList({"Name|Size", "a1|10", "b2|20"}));
    } else {
      EXPECT_TRUE(TablesOf(doc).empty());
    }
  }
}


// The cell texts of a table's rows, in order.
QStringList CellTexts(const QTextTable& table) {
  QStringList cells;
  for (const QString& row : TableRows(table)) cells += row.split(u'|');
  return cells;
}

TEST(RtfOracles, PandocAndUnrtfReadOurTables) {
  for (const TWriterCase& c : WriterCases()) {
    if (QByteArray(c.Name) != "table") continue;
    const std::unique_ptr<QTextDocument> doc = c.Build();
    const QByteArray rtf = WriteRtf(*doc);
    const QStringList cells = CellTexts(*TablesOf(*doc).at(0));
    // pandoc: one table, our cells in order, the text around it outside.
    const QString html = QString::fromUtf8(RunTool("pandoc", {"-f", "rtf", "-t", "html"}, rtf));
    EXPECT_EQ(html.count("<table"), 1) << html.toStdString();
    const QString inside = html.mid(html.indexOf("<table"), html.indexOf("</table>") - html.indexOf("<table"));
    static const QRegularExpression kCell("<td[^>]*>(.*?)</td>", QRegularExpression::DotMatchesEverythingOption);
    QStringList theirs;
    for (auto it = kCell.globalMatch(inside); it.hasNext();) {
      QString cell = it.next().captured(1);
      cell.remove(QRegularExpression("<[^>]*>"));
      theirs << cell.simplified();
    }
    EXPECT_EQ(theirs, cells) << html.toStdString();
    EXPECT_FALSE(inside.contains("Before the table"));
    EXPECT_FALSE(inside.contains("After the table"));
    // unrtf: the words of the cells in order, between the text around the table.
    std::vector<QString> expected = Words("Before the table");
    for (const QString& cell : cells)
      for (const QString& word : Words(cell)) expected.push_back(word);
    for (const QString& word : Words("After the table")) expected.push_back(word);
    EXPECT_EQ(Words(UnrtfText(rtf)), expected);
  }
}

// Our RTF with a header, a footer and project-link and other fields.
QByteArray ExtrasDocument(QTextDocument& header, QTextDocument& footer) {
  QTextDocument body;
  QTextCursor cursor(&body);
  cursor.insertText("Alpha beta ");
  QTextCharFormat link;
  link.setProperty(kRtfFieldType, kRtfProjectLinkField);
  link.setProperty(kRtfFieldData, "3");
  link.setProperty(kRtfFieldTarget, "1234");
  cursor.insertText("Project page", link);
  cursor.insertText(" gamma delta", QTextCharFormat());
  QTextCursor(&header).insertText("Draft header");
  QTextCursor(&footer).insertText("Footer words");
  TRtfExtras extras;
  extras.Header = &header;
  extras.Footer = &footer;
  extras.Page = {11906, 16838, 1440, 1440, 1440, 1440};
  return WriteRtf(body, &extras);
}

TEST(RtfOracles, HeaderFooterAndFieldsLeaveTheBodyWords) {
  QTextDocument header, footer;
  const QByteArray rtf = ExtrasDocument(header, footer);
  const std::vector<QString> body = Words("Alpha beta Project page gamma delta");
  const auto containsRun = [](const std::vector<QString>& words, const std::vector<QString>& run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
  };
  // unrtf shows the field's result text and keeps the body's words together.
  const std::vector<QString> unrtf = Words(UnrtfText(rtf));
  EXPECT_TRUE(containsRun(unrtf, body)) << UnrtfText(rtf).toStdString();
  // pandoc keeps the body words in order with the header and footer present;
  // it shows the results of HYPERLINK fields only and drops any other field
  // whole, so the project link's words are missing there, and nothing of
  // the instruction may show.
  const QString plain = QString::fromUtf8(RunTool("pandoc", {"-f", "rtf", "-t", "plain", "--wrap=none"}, rtf));
  EXPECT_TRUE(containsRun(Words(plain), Words("Alpha beta"))) << plain.toStdString();
  EXPECT_TRUE(containsRun(Words(plain), Words("gamma delta"))) << plain.toStdString();
  EXPECT_FALSE(plain.contains("CVLINK"));
  EXPECT_FALSE(plain.contains("1234"));
  // Our reader gives all of it back.
  QTextDocument doc, header2, footer2;
  TRtfExtras extras;
  extras.Header = &header2;
  extras.Footer = &footer2;
  ReadRtf(rtf, doc, &extras);
  EXPECT_EQ(Words(doc.toPlainText()), body);
  EXPECT_EQ(header2.toPlainText(), "Draft header");
  EXPECT_EQ(footer2.toPlainText(), "Footer words");
}

}  // namespace
