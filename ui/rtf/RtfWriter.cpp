#include "ui/rtf/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfProperties.h"

namespace {

constexpr int kWriterDefaultHalfPoints = 24;

struct TFontEntry {
  QString Family;
  QFont::StyleHint Hint;
  bool operator==(const TFontEntry&) const = default;
};

// The character state as the RTF text leaves it after a run.
struct TRunState {
  int Font = 0, HalfPoints = kWriterDefaultHalfPoints, Foreground = 0, Background = 0;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
};

const char* FamilyWord(QFont::StyleHint hint) {
  switch (hint) {
    case QFont::Serif: return "\\froman";
    case QFont::SansSerif: return "\\fswiss";
    case QFont::TypeWriter:
    case QFont::Monospace: return "\\fmodern";
    case QFont::Cursive: return "\\fscript";
    case QFont::Decorative: return "\\fdecor";
    default: return "\\fnil";
  }
}

int Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }

class TRtfWriter {
 public:
  explicit TRtfWriter(const QTextDocument& document) : Doc(document) {
    const QFont font = document.defaultFont();
    Fonts.push_back({font.family(), font.styleHint()});
    DefaultHalfPoints = font.pointSizeF() > 0 ? static_cast<int>(std::lround(font.pointSizeF() * 2)) : kWriterDefaultHalfPoints;
  }

  QByteArray Write();

 private:
  void Block(const QTextBlock& block, bool last);
  void ListMarker(const QTextBlock& block);
  void Run(const QTextFragment& fragment);
  void Run(const QTextCharFormat& format, const TRunState& next, const QString& text);
  TRunState RunStateOf(const QTextCharFormat& format);
  void Picture(const QTextImageFormat& format);
  void Text(const QString& text);
  void Word(const char* word, int value);
  void Word(const char* word);
  int FontIndex(const QTextCharFormat& format);
  int ColorIndex(const QBrush& brush);
  void SetLink(const QString& href);

  const QTextDocument& Doc;
  QByteArray Body;
  bool NeedDelimiter = false;  // a control word was written; text needs a blank first
  std::vector<TFontEntry> Fonts;
  std::vector<QColor> Colors;
  struct TKnownFormat {
    QTextCharFormat Format;
    TRunState State;
  };
  std::unordered_map<int, TKnownFormat> States;
  TRunState State;
  TRunState StateOutsideLink;
  QString Link;
  const QTextList* LastList = nullptr;
  int ListItem = 0;
  int DefaultHalfPoints = kWriterDefaultHalfPoints;
};

void TRtfWriter::Word(const char* word) {
  Body += word;
  NeedDelimiter = true;
}

void TRtfWriter::Word(const char* word, int value) {
  Body += word;
  Body += QByteArray::number(value);
  NeedDelimiter = true;
}

int TRtfWriter::FontIndex(const QTextCharFormat& format) {
  const QStringList families = format.fontFamilies().toStringList();
  if (families.isEmpty() || families.first().isEmpty()) return 0;
  const TFontEntry entry{families.first(), format.fontStyleHint()};
  for (size_t i = 0; i < Fonts.size(); ++i) {
    if (Fonts[i].Family == entry.Family) return static_cast<int>(i);
  }
  Fonts.push_back(entry);
  return static_cast<int>(Fonts.size() - 1);
}

int TRtfWriter::ColorIndex(const QBrush& brush) {
  if (brush.style() == Qt::NoBrush) return 0;
  const QColor color = brush.color().toRgb();
  for (size_t i = 0; i < Colors.size(); ++i) {
    if (Colors[i].rgb() == color.rgb()) return static_cast<int>(i + 1);
  }
  Colors.push_back(color);
  return static_cast<int>(Colors.size());
}

void TRtfWriter::Text(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\t') {
      Word("\\tab");
      continue;
    }
    if (c == QChar::LineSeparator) {
      Word("\\line");
      continue;
    }
    if (c < 0x20 || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter || c == 0xFDD0 ||
        c == 0xFDD1)
      continue;
    if (c >= 0x80) {
      if (const unsigned char byte = Cp1252Byte(c)) {
        static const char kHex[] = "0123456789abcdef";
        Body += "\\'";
        Body += kHex[byte >> 4];
        Body += kHex[byte & 15];
        NeedDelimiter = false;
      } else {
        Word("\\u", c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
        Body += '?';  // the fallback for readers without Unicode (\uc1)
        NeedDelimiter = false;
      }
      continue;
    }
    if (NeedDelimiter) {
      Body += ' ';
      NeedDelimiter = false;
    }
    if (c == u'\\' || c == u'{' || c == u'}') Body += '\\';
    Body += static_cast<char>(c);
  }
}

void TRtfWriter::SetLink(const QString& href) {
  if (href == Link) return;
  if (!Link.isEmpty()) {
    Body += "}}}";
    NeedDelimiter = false;
    State = StateOutsideLink;  // the field's groups end, so do their formats
  }
  Link = href;
  if (!Link.isEmpty()) {
    StateOutsideLink = State;
    // The target as the reader gives it back: only a quote cannot stay.
    QString target = Link;
    target.replace(u'"', QLatin1String("%22"));
    Body += "{\\field{\\*\\fldinst{HYPERLINK \"";
    NeedDelimiter = false;
    Text(target);
    Body += "\"}}{\\fldrslt{";
    NeedDelimiter = false;
  }
}

TRunState TRtfWriter::RunStateOf(const QTextCharFormat& format) {
  TRunState state;
  state.Font = FontIndex(format);
  const double points = format.fontPointSize();
  state.HalfPoints = points > 0 ? static_cast<int>(std::lround(points * 2)) : DefaultHalfPoints;
  state.Foreground = ColorIndex(format.foreground());
  state.Background = ColorIndex(format.background());
  state.Bold = format.fontWeight() >= QFont::DemiBold;
  state.Italic = format.fontItalic();
  state.Underline = format.fontUnderline();
  state.Strike = format.fontStrikeOut();
  return state;
}

void TRtfWriter::Run(const QTextFragment& fragment) {
  // Formats are shared by index: each is looked at once (fonts and colours
  // then also enter their tables in order of first use).
  const int index = fragment.charFormatIndex();
  auto known = States.find(index);
  if (known == States.end()) {
    const QTextCharFormat format = fragment.charFormat();
    const bool text = !format.isImageFormat() && format.objectType() != kRtfKeptObjectType;
    known = States.emplace(index, TKnownFormat{format, text ? RunStateOf(format) : TRunState()}).first;
  }
  Run(known->second.Format, known->second.State, fragment.text());
}

void TRtfWriter::Run(const QTextCharFormat& format, const TRunState& next, const QString& text) {
  SetLink(format.isAnchor() ? format.anchorHref() : QString());
  // Equal objects side by side share one fragment: one group per character.
  if (format.isImageFormat()) {
    for (qsizetype i = 0; i < text.size(); ++i) Picture(format.toImageFormat());
    return;
  }
  if (format.objectType() == kRtfKeptObjectType) {
    for (qsizetype i = 0; i < text.size(); ++i) Body += format.property(kRtfKeptGroup).toByteArray();
    NeedDelimiter = false;
    return;
  }
  // Toggles off first, then values, then toggles on: readers that keep
  // their markup as a stack (unrtf) close what ends before opening more.
  if (State.Bold && !next.Bold) Word("\\b0");
  if (State.Italic && !next.Italic) Word("\\i0");
  if (State.Underline && !next.Underline) Word("\\ulnone");
  if (State.Strike && !next.Strike) Word("\\strike0");
  if (next.Font != State.Font) Word("\\f", next.Font);
  if (next.HalfPoints != State.HalfPoints) Word("\\fs", next.HalfPoints);
  if (next.Foreground != State.Foreground) Word("\\cf", next.Foreground);
  if (next.Background != State.Background) Word("\\highlight", next.Background);
  if (!State.Bold && next.Bold) Word("\\b");
  if (!State.Italic && next.Italic) Word("\\i");
  if (!State.Underline && next.Underline) Word("\\ul");
  if (!State.Strike && next.Strike) Word("\\strike");
  State = next;
  Text(text);
}

void TRtfWriter::Picture(const QTextImageFormat& format) {
  QByteArray bytes = format.property(kRtfImageBytes).toByteArray();
  QString kind = format.property(kRtfImageKind).toString();
  int pixelWidth = format.property(kRtfImagePixelWidth).toInt();
  int pixelHeight = format.property(kRtfImagePixelHeight).toInt();
  if (bytes.isEmpty()) {
    // A picture that did not come from RTF: its image, as PNG.
    const QImage image = Doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    if (image.isNull()) return;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    kind = QStringLiteral("png");
    pixelWidth = image.width();
    pixelHeight = image.height();
  }
  Body += kind == QLatin1String("jpeg") ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
  Body += "\\picw" + QByteArray::number(pixelWidth) + "\\pich" + QByteArray::number(pixelHeight);
  if (format.width() > 0) Body += "\\picwgoal" + QByteArray::number(Twips(format.width()));
  if (format.height() > 0) Body += "\\pichgoal" + QByteArray::number(Twips(format.height()));
  const QByteArray hex = bytes.toHex();
  for (qsizetype i = 0; i < hex.size(); i += 128) {
    Body += "\r\n";
    Body += hex.mid(i, 128);
  }
  Body += '}';
  NeedDelimiter = false;
}

void TRtfWriter::ListMarker(const QTextBlock& block) {
  const QTextList* list = block.textList();
  if (!list) return;
  const QTextListFormat::Style style = list->format().style();
  if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
      style == QTextListFormat::ListSquare) {
    Body += "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\bullet}}";
  } else {
    const char* numbering = "\\pndec";
    if (style == QTextListFormat::ListLowerAlpha) numbering = "\\pnlcltr";
    else if (style == QTextListFormat::ListUpperAlpha) numbering = "\\pnucltr";
    else if (style == QTextListFormat::ListLowerRoman) numbering = "\\pnlcrm";
    else if (style == QTextListFormat::ListUpperRoman) numbering = "\\pnucrm";
    // Counted here: QTextList::itemNumber searches the list for each item.
    ListItem = list == LastList ? ListItem + 1 : 1;
    LastList = list;
    const QString marker =
        style == QTextListFormat::ListDecimal ? QString::number(ListItem) + u'.' : list->itemText(block);
    Body += "{\\pntext ";
    NeedDelimiter = false;
    Text(marker);
    Body += "\\tab}{\\*\\pn\\pnlvlbody";
    Body += numbering;
    Body += "\\pnstart1\\pnindent0{\\pntxta .}}";
  }
  NeedDelimiter = false;
}

void TRtfWriter::Block(const QTextBlock& block, bool last) {
  const QTextBlockFormat format = block.blockFormat();
  Word("\\pard");
  const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignRight) Word("\\qr");
  else if (align & Qt::AlignHCenter) Word("\\qc");
  else if (align & Qt::AlignJustify) Word("\\qj");
  if (const int v = Twips(format.leftMargin())) Word("\\li", v);
  if (const int v = Twips(format.rightMargin())) Word("\\ri", v);
  if (const int v = Twips(format.textIndent())) Word("\\fi", v);
  if (const int v = Twips(format.topMargin())) Word("\\sb", v);
  if (const int v = Twips(format.bottomMargin())) Word("\\sa", v);
  for (const QTextOption::Tab& tab : format.tabPositions()) Word("\\tx", Twips(tab.position));
  ListMarker(block);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.isValid()) Run(fragment);
  }
  SetLink(QString());
  const QTextBlock next = block.next();
  const bool breakNext =
      !last && next.isValid() && (next.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
  Word(breakNext ? "\\page" : "\\par");
  Body += "\r\n";
  NeedDelimiter = false;
}

QByteArray TRtfWriter::Write() {
  const int blocks = Doc.blockCount();
  int index = 0;
  for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next(), ++index) {
    const bool last = index == blocks - 1;
    Block(block, last);
  }
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
  for (size_t i = 0; i < Fonts.size(); ++i) {
    out += "{\\f" + QByteArray::number(static_cast<int>(i)) + FamilyWord(Fonts[i].Hint) + "\\fcharset0 ";
    TRtfWriter name(Doc);
    QString family = Fonts[i].Family;
    family.remove(u';');  // it would end the entry
    family.removeIf([](QChar c) { return !IsFontNameChar(c); });  // as the reader keeps them
    name.Text(family.trimmed().left(kMaxFontNameLength).trimmed());
    out += name.Body + ";}";
  }
  out += "}\r\n";
  if (!Colors.empty()) {
    out += "{\\colortbl ;";
    for (const QColor& c : Colors)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
  }
  out += "\\viewkind4\\uc1";
  out += Body;
  out += "}\r\n";
  return out;
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& document) { return TRtfWriter(document).Write(); }
