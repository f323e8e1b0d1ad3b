/*
 * Writes a QTextDocument, with optional header, footer, page measures and styles, as one RTF byte
 * array. Content goes from flow to paragraphs, tables and text fragments, and all of it is
 * appended to one shared buffer, while a record of the character state reached so far lets a run
 * write just what changes. Fonts, colours and style names get their numbers when content first
 * uses them, so the text comes first, then the style sheet, and last the font and colour tables.
 * This head is finally put in front of the text, in room kept there from the start.
 */
#include "ui/rtf/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfProperties.h"

namespace {

// RTF text starts at 12 points when no \fs has been given, so a fresh run state starts there too,
// whatever the document's own default size is.
constexpr int kWriterDefaultHalfPoints = 24;
// 9026 twips; the columns of a table share this width when the extras give no page width.
constexpr int kDefaultTextWidthTwips = 11906 - 2 * 1440;  // A4 with 1-inch margins
// A lower bound above zero makes the \cellx positions of a row strictly increase, even for columns
// without width.
constexpr int kMinColumnTwips = 15;
// A head longer than this still works: Write then replaces the room with it, at the price of
// moving the text.
constexpr qsizetype kHeadRoom = 4096;  // bytes before the text for the file's head

// An entry's index in Fonts is its \f number.
struct TFontEntry {
  QString Family;
  QFont::StyleHint Hint;
  bool operator==(const TFontEntry&) const = default;
};

// The character state as the RTF text leaves it after a run.
struct TRunState {
  // Font and colours are table numbers; colour 0 is the automatic one. The defaults are what RTF
  // text starts with, so CharWords, given a fresh state as the old one, writes whatever differs
  // from plain text.
  int Font = 0, HalfPoints = kWriterDefaultHalfPoints, Foreground = 0, Background = 0;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
};

// The family class helps a reader choose a similar font when the named one is missing; hints
// without a class here become \fnil.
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

// Rounds to the nearest twip, so a pixel value that floating point left slightly low does not lose
// one: 14.9999 twips become 15, not 14.
int Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }

// The three shapes count as one kind, since ListMarker writes the same bullet for all of them.
bool IsBullet(QTextListFormat::Style style) {
  return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
         style == QTextListFormat::ListSquare;
}

// Takes the largest value that still fits until nothing is left. The table has the subtractive
// pairs as values of their own and must stay in descending order: 1994 takes m, cm, xc and iv and
// gives "mcmxciv".
QString Roman(int n) {
  static const std::pair<int, const char*> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                        {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                        {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
  // Numbers outside 1 to 3999 have no usual Roman form and are shown as digits.
  if (n <= 0 || n >= 4000) return QString::number(n);
  QString out;
  for (const auto& [value, digits] : kDigits) {
    while (n >= value) {
      out += QLatin1String(digits);
      n -= value;
    }
  }
  return out;
}

// Counts a to z, then aa, ab and so on. There is no zero digit, hence the --n before each step: 28
// becomes 27, which gives 'b' and leaves 1; that becomes 0, which gives 'a', so the result is
// "ab". Zero and negative numbers give an empty string.
QString Letters(int n) {
  QString out;
  while (n > 0) {
    --n;
    out.prepend(QChar(u'a' + n % 26));
    n /= 26;
  }
  return out;
}

// The marker of item n as the numbering style shows it.
QString ListNumberText(QTextListFormat::Style style, int n) {
  switch (style) {
    case QTextListFormat::ListLowerAlpha: return Letters(n) + u'.';
    case QTextListFormat::ListUpperAlpha: return Letters(n).toUpper() + u'.';
    case QTextListFormat::ListLowerRoman: return Roman(n) + u'.';
    case QTextListFormat::ListUpperRoman: return Roman(n).toUpper() + u'.';
    default: return QString::number(n) + u'.';
  }
}

// A field a run belongs to: none, a link (HYPERLINK) or a project link (CVLINK).
struct TField {
  int Type = 0;  // 0 none, 1 link, 2 project link
  QString Href, Kind, Target;
  // SetField compares whole fields, so neighbouring runs with equal fields stay in one field group
  // even if their character formats differ.
  bool operator==(const TField&) const = default;
};

// An anchor wins over a project link. An anchor without a target, or a project link whose kind is
// empty after RtfLinkWord, counts as no field, and its text is written as ordinary text.
TField FieldOf(const QTextCharFormat& format) {
  TField field;
  if (format.isAnchor()) {
    if (!format.anchorHref().isEmpty()) {
      field.Type = 1;
      field.Href = format.anchorHref();
    }
  } else if (format.intProperty(kRtfFieldType) == kRtfProjectLinkField) {
    field.Kind = RtfLinkWord(format.stringProperty(kRtfFieldData));
    field.Target = RtfLinkWord(format.stringProperty(kRtfFieldTarget));
    if (!field.Kind.isEmpty()) field.Type = kRtfProjectLinkField;
  }
  return field;
}

// One piece of a frame's content: a block or a frame (a table).
struct TElement {
  QTextBlock Block;
  // When this is set, Block is invalid.
  QTextFrame* Frame = nullptr;
};

// The list is made beforehand because Content has to know which element is the last and what
// stands before it.
std::vector<TElement> Elements(QTextFrame::iterator it) {
  std::vector<TElement> out;
  for (; !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) out.push_back({QTextBlock(), frame});
    else if (it.currentBlock().isValid()) out.push_back({it.currentBlock(), nullptr});
  }
  return out;
}

// State and NeedDelimiter describe the end of Body. Code that clears or swaps Body, or appends raw
// bytes to it, has to bring them in line, or later runs miss format words or text runs into a
// control word.
class TRtfWriter {
 public:
  // Keeps pointers to the document, the extras and the styles in them, so these have to outlive
  // the writer.
  TRtfWriter(const QTextDocument& document, const TRtfExtras* extras) : Doc(&document), Extras(extras) {
    const QFont font = document.defaultFont();
    // The default font comes first and so gets number 0, which \deff0 names and FontIndex returns
    // for formats without a family.
    Fonts.push_back({font.family(), font.styleHint()});
    // A font sized in pixels reports a point size of -1 and falls back to 12 points.
    DefaultHalfPoints = font.pointSizeF() > 0 ? static_cast<int>(std::lround(font.pointSizeF() * 2)) : kWriterDefaultHalfPoints;
    if (extras) {
      for (const TRtfStyle& style : extras->Styles) {
        // Given styles take the first numbers, in their order; those with no name left after
        // cleaning are passed over and use up no number.
        const QString name = CleanRtfName(style.Name);
        if (!name.isEmpty()) StyleList.push_back({name, &style});
      }
    }
  }

  QByteArray Write();

 private:
  void Flow(const QTextDocument& doc);
  void Content(const std::vector<TElement>& elements, int depth);
  void Table(const QTextTable& table, int depth);
  void RowDefinition(const QTextTable& table, int row, const std::vector<int>& rights);
  std::vector<int> ColumnRights(const QTextTable& table) const;
  void Block(const QTextBlock& block, int depth, const char* endWord);
  // A paragraph of the body itself, outside any table.
  void TopBlock(const QTextBlock& block);
  void ParagraphWords(const QTextBlockFormat& format);
  void ListMarker(const QTextList* list);
  void Run(const QTextFragment& fragment);
  void Run(const QTextCharFormat& format, const TRunState& next, const TField& field, const QString& text);
  void CharWords(const TRunState& next);
  TRunState RunStateOf(const QTextCharFormat& format);
  void Picture(const QTextImageFormat& format);
  void Text(const QString& text);
  void Word(const char* word, int value);
  void Word(const char* word);
  int FontIndex(const QTextCharFormat& format);
  int ColorIndex(const QBrush& brush);
  int StyleNumber(const QString& name);
  QByteArray StyleSheet();
  QByteArray PageWords() const;
  void SetField(const TField& field);

  const QTextDocument* Doc;  // the document being written: the body, the header or the footer
  // May be null: then there are no header, footer, page words or given styles.
  const TRtfExtras* Extras;
  // Also a scratch buffer: BlockFormatOf, StyleSheet and the font table build their pieces here
  // and take them out again.
  QByteArray Body;
  bool NeedDelimiter = false;  // a control word was written; text needs a blank first
  std::vector<TFontEntry> Fonts;
  // The colour at index i has number i + 1, as number 0 is the automatic colour.
  std::vector<QColor> Colors;
  struct TStyleEntry {
    QString Name;
    const TRtfStyle* Style;  // nullptr: a name only a paragraph gave
  };
  std::vector<TStyleEntry> StyleList;
  struct TKnownFormat {
    QTextCharFormat Format;
    TRunState State;
    TField Field;
  };
  // Keyed by document first, since a format index has a meaning only within its own document, and
  // header, footer and body are separate ones.
  std::unordered_map<const QTextDocument*, std::unordered_map<int, TKnownFormat>> States;
  // What a paragraph format says, by its index in the document: a long
  // document has few of them, and reading one copies all its properties.
  struct TKnownBlockFormat {
    QByteArray Words;  // ParagraphWords' output
    bool BreakBefore = false;
    const QTextList* List = nullptr;
  };
  std::unordered_map<const QTextDocument*, std::unordered_map<int, TKnownBlockFormat>> BlockFormats;
  const TKnownBlockFormat& BlockFormatOf(const QTextBlock& block);
  // What the RTF written so far leaves in force. \pard does not reset character formats, so this
  // carries on from one paragraph to the next.
  TRunState State;
  // Set when a field opens and put back when its groups close.
  TRunState StateOutsideField;
  TField Field;
  // The list the previous paragraph belonged to, as our reader groups \pn
  // paragraphs: neighbours of one kind and level.
  int PreviousListKey = -1;
  // The number of the last item written in the current list, counted by ListMarker and not asked
  // from Qt.
  int ListItem = 0;
  // In half-points, for runs whose format gives no size of its own.
  int DefaultHalfPoints = kWriterDefaultHalfPoints;
};

// Leaves out the blank after the word: a following backslash, brace or line break ends it as well,
// so Text adds the blank only where literal characters come next.
void TRtfWriter::Word(const char* word) {
  Body += word;
  NeedDelimiter = true;
}

void TRtfWriter::Word(const char* word, int value) {
  // Enough for any 32-bit int, which takes at most 11 characters with its sign.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Body += word;
  Body.append(digits, end - digits);
  NeedDelimiter = true;
}

// Adds an unknown family to the table as a side effect, so the order of calls decides the font
// numbers.
int TRtfWriter::FontIndex(const QTextCharFormat& format) {
  const QStringList families = format.fontFamilies().toStringList();
  if (families.isEmpty() || families.first().isEmpty()) return 0;
  const TFontEntry entry{families.first(), format.fontStyleHint()};
  for (size_t i = 0; i < Fonts.size(); ++i) {
    // The family alone decides; the hint kept is that of the first format that named it.
    if (Fonts[i].Family == entry.Family) return static_cast<int>(i);
  }
  Fonts.push_back(entry);
  return static_cast<int>(Fonts.size() - 1);
}

// Returns the \cf number, adding the colour if it is new. No brush means 0, the automatic colour,
// and adds nothing.
int TRtfWriter::ColorIndex(const QBrush& brush) {
  if (brush.style() == Qt::NoBrush) return 0;
  const QColor color = brush.color().toRgb();
  for (size_t i = 0; i < Colors.size(); ++i) {
    // rgb() leaves out transparency, so colours that differ only in alpha share an entry.
    if (Colors[i].rgb() == color.rgb()) return static_cast<int>(i + 1);
  }
  Colors.push_back(color);
  return static_cast<int>(Colors.size());
}

// A name that the extras did not define still gets a number, and StyleSheet later lists it with
// its name alone. Among equal names the first one is used.
int TRtfWriter::StyleNumber(const QString& name) {
  for (size_t i = 0; i < StyleList.size(); ++i) {
    if (StyleList[i].Name == name) return static_cast<int>(i + 1);
  }
  StyleList.push_back({name, nullptr});
  return static_cast<int>(StyleList.size());
}

// Appends text with RTF's special characters escaped. It does not touch the character state, so
// callers write the format words first.
void TRtfWriter::Text(const QString& text) {
  // Characters written as they are go in by the run: a long document is
  // mostly such runs.
  const auto plain = [](char16_t c) { return c >= 0x20 && c < 0x80 && c != u'\\' && c != u'{' && c != u'}'; };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (plain(text[i].unicode())) {
      qsizetype end = i + 1;
      while (end < text.size() && plain(text[end].unicode())) ++end;
      if (NeedDelimiter) {
        Body += ' ';
        NeedDelimiter = false;
      }
      // ASCII all through: each character is its byte.
      const qsizetype at = Body.size();
      // Grows the buffer once for the whole stretch and then fills it directly, instead of
      // appending character by character.
      Body.resize(at + (end - i));
      char* out = Body.data() + at;
      for (qsizetype k = i; k < end; ++k) *out++ = static_cast<char>(text[k].unicode());
      // The loop's own ++i then steps to the first character after the stretch.
      i = end - 1;
      continue;
    }
    const char16_t c = text[i].unicode();
    if (c == u'\t') {
      Word("\\tab");
      continue;
    }
    if (c == QChar::LineSeparator) {
      Word("\\line");
      continue;
    }
    // Control characters, paragraph separators, object placeholders and the two codes with which
    // Qt marks the borders of frames and table cells are not text and are dropped.
    if (c < 0x20 || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter || c == 0xFDD0 ||
        c == 0xFDD1)
      continue;
    if (c >= 0x80) {
      if (const unsigned char byte = Cp1252Byte(c)) {
        static const char kHex[] = "0123456789abcdef";
        Body += "\\'";
        Body += kHex[byte >> 4];
        Body += kHex[byte & 15];
        // The escape is exactly two digits long, so text may follow it directly; its backslash
        // also ended any word before it.
        NeedDelimiter = false;
      } else {
        Word("\\u", c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
        Body += '?';  // the fallback for readers without Unicode (\uc1)
        NeedDelimiter = false;
      }
      continue;
    }
    // Only the backslash and the two braces get this far. The blank belongs to the control word
    // before them and is not shown.
    if (NeedDelimiter) {
      Body += ' ';
      NeedDelimiter = false;
    }
    if (c == u'\\' || c == u'{' || c == u'}') Body += '\\';
    Body += static_cast<char>(c);
  }
}

// Closes the open field if the next run's differs, then opens the new one. The instruction goes
// first, and the result group is left open for the runs that follow.
void TRtfWriter::SetField(const TField& field) {
  if (field == Field) return;
  if (Field.Type) {
    // Closes the inner result group, \fldrslt and \field, in that order.
    Body += "}}}";
    NeedDelimiter = false;
    State = StateOutsideField;  // the field's groups end, so do their formats
  }
  Field = field;
  if (!Field.Type) return;
  // Formats set inside the field end with its groups. The text in the field starts with the state
  // around it, so State itself stays as it is.
  StateOutsideField = State;
  Body += "{\\field{\\*\\fldinst{";
  NeedDelimiter = false;
  if (Field.Type == 1) {
    // The target as the reader gives it back: only a quote cannot stay.
    QString target = Field.Href;
    target.replace(u'"', QLatin1String("%22"));
    Body += "HYPERLINK \"";
    Text(target);
    Body += '"';
  } else {
    Body += "CVLINK ";
    Text(Field.Kind + u' ' + Field.Target);
  }
  Body += "}}{\\fldrslt{";
  NeedDelimiter = false;
}

// Enters the format's font and colours into their tables, so this has to run before those tables
// are written.
TRunState TRtfWriter::RunStateOf(const QTextCharFormat& format) {
  TRunState state;
  state.Font = FontIndex(format);
  const double points = format.fontPointSize();
  // Half-points keep sizes like 10.5, which becomes 21.
  state.HalfPoints = points > 0 ? static_cast<int>(std::lround(points * 2)) : DefaultHalfPoints;
  state.Foreground = ColorIndex(format.foreground());
  state.Background = ColorIndex(format.background());
  // RTF's bold is on or off, so weights from DemiBold up count as bold.
  state.Bold = format.fontWeight() >= QFont::DemiBold;
  state.Italic = format.fontItalic();
  state.Underline = format.fontUnderline();
  state.Strike = format.fontStrikeOut();
  return state;
}

void TRtfWriter::Run(const QTextFragment& fragment) {
  // Formats are shared by index: each is looked at once (fonts and colours
  // then also enter their tables in order of first use).
  auto& known = States[Doc];
  const int index = fragment.charFormatIndex();
  auto found = known.find(index);
  if (found == known.end()) {
    const QTextCharFormat format = fragment.charFormat();
    // Pictures and kept objects use no character state; reading one from them would put fonts and
    // colours into the tables that no text needs.
    const bool text = !format.isImageFormat() && format.objectType() != kRtfKeptObjectType;
    found = known.emplace(index, TKnownFormat{format, text ? RunStateOf(format) : TRunState(), FieldOf(format)}).first;
  }
  Run(found->second.Format, found->second.State, found->second.Field, fragment.text());
}

// The reference stays valid when more formats are added, since an unordered_map does not move its
// elements.
const TRtfWriter::TKnownBlockFormat& TRtfWriter::BlockFormatOf(const QTextBlock& block) {
  auto& known = BlockFormats[Doc];
  const int index = block.blockFormatIndex();
  auto found = known.find(index);
  if (found != known.end()) return found->second;
  const QTextBlockFormat format = block.blockFormat();
  TKnownBlockFormat look;
  // The words alone: a style's number, once given, stays the style's.
  const QByteArray before = std::exchange(Body, QByteArray());
  // ParagraphWords changes this flag for the scratch buffer; the value saved here belongs to the
  // text that is put back.
  const bool delimiter = NeedDelimiter;
  ParagraphWords(format);
  look.Words = std::exchange(Body, before);
  NeedDelimiter = delimiter;
  look.BreakBefore = (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
  // Qt ties a block to its list through the block format, so blocks with the same format index
  // have the same list.
  look.List = block.textList();
  return known.emplace(index, std::move(look)).first->second;
}

// Writes the difference between State and next, then takes next as the state. From bold 12 point
// to italic 10 point this gives \b0\fs20\i.
void TRtfWriter::CharWords(const TRunState& next) {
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
}

void TRtfWriter::Run(const QTextCharFormat& format, const TRunState& next, const TField& field, const QString& text) {
  // Has to come before CharWords: closing a field sets State back, and the differences are counted
  // from there.
  SetField(field);
  // Equal objects side by side share one fragment: one group per character.
  if (format.isImageFormat()) {
    for (qsizetype i = 0; i < text.size(); ++i) Picture(format.toImageFormat());
    return;
  }
  if (format.objectType() == kRtfKeptObjectType) {
    // These bytes are RTF themselves and bypass Text, which would escape their backslashes and
    // braces.
    for (qsizetype i = 0; i < text.size(); ++i) Body += format.property(kRtfKeptGroup).toByteArray();
    NeedDelimiter = false;
    return;
  }
  CharWords(next);
  Text(text);
}

// PNG and JPEG bytes kept from reading go out unchanged, so a picture loses nothing on its way
// through. Otherwise the document's image is encoded as PNG, and a picture without one is left
// out.
void TRtfWriter::Picture(const QTextImageFormat& format) {
  QByteArray bytes = format.property(kRtfImageBytes).toByteArray();
  QString kind = format.property(kRtfImageKind).toString();
  int pixelWidth = format.property(kRtfImagePixelWidth).toInt();
  int pixelHeight = format.property(kRtfImagePixelHeight).toInt();
  if (bytes.isEmpty() || (kind != QLatin1String("png") && kind != QLatin1String("jpeg"))) {
    // A picture that did not come from RTF, or of a kind RTF readers may not know: its image, as PNG.
    const QImage image = Doc->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    if (image.isNull()) return;
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    kind = QStringLiteral("png");
    pixelWidth = image.width();
    pixelHeight = image.height();
  }
  Body += kind == QLatin1String("jpeg") ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
  Body += "\\picw" + QByteArray::number(pixelWidth) + "\\pich" + QByteArray::number(pixelHeight);
  // The goal is the shown size in twips, apart from the size in pixels; it is left out where the
  // format sets none.
  if (format.width() > 0) Body += "\\picwgoal" + QByteArray::number(Twips(format.width()));
  if (format.height() > 0) Body += "\\pichgoal" + QByteArray::number(Twips(format.height()));
  const QByteArray hex = bytes.toHex();
  // 128 hex digits, or 64 bytes, to a line. The line break before the first line is needed too: it
  // ends the control word in front, whose number would otherwise run on into the digits.
  for (qsizetype i = 0; i < hex.size(); i += 128) {
    Body += "\r\n";
    Body += hex.mid(i, 128);
  }
  Body += '}';
  NeedDelimiter = false;
}

// Writes the marker twice: \pntext holds it as ready text for readers that do not know \pn, and
// the \pn group describes it for those that do.
void TRtfWriter::ListMarker(const QTextList* list) {
  if (!list) {
    // A paragraph outside any list ends the count, so the next list starts at 1.
    PreviousListKey = -1;
    return;
  }
  const QTextListFormat::Style style = list->format().style();
  // Qt's indent starts at 1 and RTF's level at 0; nine levels, 0 to 8, can be written.
  const int level = std::clamp(list->format().indent() - 1, 0, 8);
  // Counted as our reader will group the paragraphs, so that what it reads
  // back is written the same way.
  const int key = (IsBullet(style) ? 0 : static_cast<int>(-style)) * 16 + level;
  // Qt's styles are negative numbers and the level stays below 16, so style and level fit into one
  // key: decimal (-4) at indent 2 gives 4 * 16 + 1 = 65. Neighbouring paragraphs with equal keys
  // count on, even from two separate lists; any change of key starts again at 1.
  ListItem = key == PreviousListKey ? ListItem + 1 : 1;
  PreviousListKey = key;
  if (IsBullet(style)) {
    Body += "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\bullet}}";
  } else {
    const char* numbering = "\\pndec";
    if (style == QTextListFormat::ListLowerAlpha) numbering = "\\pnlcltr";
    else if (style == QTextListFormat::ListUpperAlpha) numbering = "\\pnucltr";
    else if (style == QTextListFormat::ListLowerRoman) numbering = "\\pnlcrm";
    else if (style == QTextListFormat::ListUpperRoman) numbering = "\\pnucrm";
    Body += "{\\pntext ";
    // The blank after \pntext is already there; a second one would show up as part of the marker.
    NeedDelimiter = false;
    Text(ListNumberText(style, ListItem));
    Body += "\\tab}{\\*\\pn\\pnlvlbody";
    Body += numbering;
    Body += "\\pnstart1\\pnindent0{\\pntxta .}}";
  }
  NeedDelimiter = false;
  if (level > 0) Word("\\ilvl", level);
}

// Relies on starting from RTF's defaults, set by \pard in Block or by a new group in StyleSheet:
// left alignment, zero margins and missing borders are simply not written.
void TRtfWriter::ParagraphWords(const QTextBlockFormat& format) {
  const QString style = CleanRtfName(format.stringProperty(kRtfStyleName));
  if (!style.isEmpty()) Word("\\s", StyleNumber(style));
  const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignRight) Word("\\qr");
  else if (align & Qt::AlignHCenter) Word("\\qc");
  else if (align & Qt::AlignJustify) Word("\\qj");
  if (const int v = Twips(format.leftMargin())) Word("\\li", v);
  if (const int v = Twips(format.rightMargin())) Word("\\ri", v);
  if (const int v = Twips(format.textIndent())) Word("\\fi", v);
  if (const int v = Twips(format.topMargin())) Word("\\sb", v);
  if (const int v = Twips(format.bottomMargin())) Word("\\sa", v);
  const int frame = format.intProperty(kRtfFrameStyle);
  for (const QTextOption::Tab& tab : format.tabPositions()) {
    Word("\\tx", Twips(tab.position));
    // The stop itself is written with \tx; \tb at the same position adds the vertical line.
    if (frame & kRtfFrameTabLines) Word("\\tb", Twips(tab.position));
  }
  const int sides = frame & kRtfFrameSides;
  if (!sides) return;
  // These words apply to the border named just before them, so they have to be repeated after each
  // side. Width and distance are kept in twips already and need no conversion.
  const auto line = [&] {
    Word(frame & kRtfFrameDouble ? "\\brdrdb" : "\\brdrs");
    if (const int width = format.intProperty(kRtfFrameLineWidth); width > 0) Word("\\brdrw", width);
    if (const int distance = format.intProperty(kRtfFrameDistance); distance > 0) Word("\\brsp", distance);
  };
  // \box stands for all four sides with one set of line words.
  if (sides == kRtfFrameSides) {
    Word("\\box");
    line();
    return;
  }
  static const std::pair<int, const char*> kSides[] = {
      {kRtfFrameTop, "\\brdrt"}, {kRtfFrameLeft, "\\brdrl"}, {kRtfFrameBottom, "\\brdrb"}, {kRtfFrameRight, "\\brdrr"}};
  for (const auto& [bit, word] : kSides) {
    if (!(sides & bit)) continue;
    Word(word);
    line();
  }
}

// Writes one paragraph, ended by endWord. An invalid block gives an empty paragraph, which Content
// uses to end a cell that has no text block for it.
void TRtfWriter::Block(const QTextBlock& block, int depth, const char* endWord) {
  Word("\\pard");
  if (depth > 0) Word("\\intbl");
  // \intbl alone means depth 1, so \itap is needed only from depth 2.
  if (depth > 1) Word("\\itap", depth);
  if (block.isValid()) {
    const TKnownBlockFormat& look = BlockFormatOf(block);
    Body += look.Words;
    // The cached words end in a control word, so text right after them needs the blank.
    if (!look.Words.isEmpty()) NeedDelimiter = true;
    ListMarker(look.List);
  } else {
    ListMarker(nullptr);
  }
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.isValid()) Run(fragment);
  }
  // A field must close before the end word, or the paragraph mark would fall inside the field's
  // groups. A link over two paragraphs is therefore written as two fields.
  SetField(TField());
  Word(endWord);
  Body += "\r\n";
  // The line break is no text to an RTF reader, but it ends the control word before it.
  NeedDelimiter = false;
}

void TRtfWriter::TopBlock(const QTextBlock& block) {
  BlockFormatOf(block);  // its style numbered before the next one's
  // A page break before the next paragraph is written as the end of this one, with \page in place
  // of \par.
  const QTextBlock next = block.next();
  Block(block, 0, next.isValid() && BlockFormatOf(next).BreakBefore ? "\\page" : "\\par");
}

// Writes the body at depth 0, or one cell of a table at that depth. In a cell the last paragraph
// carries the cell's end word instead of \par, so that no empty paragraph is added.
void TRtfWriter::Content(const std::vector<TElement>& elements, int depth) {
  for (size_t i = 0; i < elements.size(); ++i) {
    const TElement& element = elements[i];
    const bool last = i + 1 == elements.size();
    if (element.Frame) {
      if (const auto* table = qobject_cast<const QTextTable*>(element.Frame)) Table(*table, depth + 1);
      else Content(Elements(element.Frame->begin()), depth);  // other frames: their content in line
      // A cell that ends in a table has no paragraph left to carry its end word, so an empty one
      // is added.
      if (last && depth > 0) Block(QTextBlock(), depth, depth == 1 ? "\\cell" : "\\nestcell");
      continue;
    }
    const char* end = "\\par";
    if (depth > 0 && last) {
      const char* cellEnd = depth == 1 ? "\\cell" : "\\nestcell";
      // Our reader takes "\par\cell" as one paragraph (as pandoc writes
      // cells): an empty last paragraph after another one ends with "\par"
      // and the cell with an empty one of its own.
      if (element.Block.text().isEmpty() && i > 0 && !elements[i - 1].Frame) {
        // A cell with "a" and an empty paragraph becomes a\par, \par, \cell, and not a\par, \cell,
        // which would read back as "a" alone.
        Block(element.Block, depth, "\\par");
        Block(QTextBlock(), depth, cellEnd);
        continue;
      }
      end = cellEnd;
    } else if (depth == 0) {
      TopBlock(element.Block);
      continue;
    }
    Block(element.Block, depth, end);
  }
  // A cell without content still needs its end word, or the later cells of the row would move one
  // column to the left.
  if (elements.empty() && depth > 0) Block(QTextBlock(), depth, depth == 1 ? "\\cell" : "\\nestcell");
}

// Gives each column's right edge in twips from the table's left, as \cellx wants it, not its
// width. Three columns without widths on the default page get 9026 / 3 = 3008 each, so the edges
// are 3008, 6016 and 9024.
std::vector<int> TRtfWriter::ColumnRights(const QTextTable& table) const {
  int textWidth = kDefaultTextWidthTwips;
  if (Extras && Extras->Page.Width > 0) {
    // Margins wider than the page would give a negative width, hence the lower bound.
    textWidth = std::max(Extras->Page.Width - Extras->Page.MarginLeft - Extras->Page.MarginRight, kMinPageTwips);
  }
  const int columns = table.columns();
  const QList<QTextLength> widths = table.format().columnWidthConstraints();
  std::vector<int> rights;
  int right = 0;
  for (int c = 0; c < columns; ++c) {
    const QTextLength length = c < widths.size() ? widths[c] : QTextLength();
    int width = textWidth / std::max(columns, 1);
    if (length.type() == QTextLength::FixedLength) width = Twips(length.rawValue());
    else if (length.type() == QTextLength::PercentageLength)
      width = static_cast<int>(std::lround(textWidth * length.rawValue() / 100.0));
    right += std::clamp(width, kMinColumnTwips, kMaxPageTwips);
    rights.push_back(right);
  }
  return rights;
}

// Writes a whole row definition, since \trowd clears the one before. A cell's borders and shading
// have to stand before its \cellx, which completes the cell.
void TRtfWriter::RowDefinition(const QTextTable& table, int row, const std::vector<int>& rights) {
  Word("\\trowd");
  const QTextTableFormat format = table.format();
  if (const int gap = Twips(format.cellPadding()); gap > 0) Word("\\trgaph", gap);
  // A table border that its cells do not override frames every cell.
  const bool tableBorder = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
  // The order left, top, right, bottom has to match kRtfCellSides, which the same index reads.
  static const char* const kSideWords[4] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
  for (int c = 0; c < table.columns(); ++c) {
    // For a position that a merged cell covers, Qt returns that cell, so its borders and shading
    // are repeated there.
    const QTextTableCellFormat cell = table.cellAt(row, c).format().toTableCellFormat();
    for (int side = 0; side < 4; ++side) {
      double width = tableBorder ? format.border() : 0;
      bool isDouble = false;
      QColor color = Qt::black;
      // A width of the cell's own replaces the table's border, even when it is 0, which takes the
      // line away on that side.
      if (cell.hasProperty(kRtfCellSides[side].Width)) {
        width = cell.doubleProperty(kRtfCellSides[side].Width);
        isDouble = cell.intProperty(kRtfCellSides[side].Style) == QTextFrameFormat::BorderStyle_Double;
        const QBrush brush = cell.brushProperty(kRtfCellSides[side].Brush);
        if (brush.style() != Qt::NoBrush) color = brush.color();
      }
      const int twips = Twips(width);
      if (twips <= 0) continue;
      Word(kSideWords[side]);
      Word(isDouble ? "\\brdrdb" : "\\brdrs");
      Word("\\brdrw", std::min(twips, 1440));
      // Black is what a border has without this word, so it is not added to the colour table.
      if (color.rgb() != QColor(Qt::black).rgb()) Word("\\brdrcf", ColorIndex(color));
    }
    if (cell.background().style() != Qt::NoBrush) Word("\\clcbpat", ColorIndex(cell.background()));
    Word("\\cellx", rights[c]);
  }
}

// An outer row has its definition before its cells. A nested row has it after them, in
// \nesttableprops, as RTF puts it.
void TRtfWriter::Table(const QTextTable& table, int depth) {
  const std::vector<int> rights = ColumnRights(table);
  for (int row = 0; row < table.rows(); ++row) {
    if (depth == 1) {
      RowDefinition(table, row, rights);
      Body += "\r\n";
      NeedDelimiter = false;
    }
    // Each column gets a cell end, covered positions too, so their number matches the \cellx words
    // of the row.
    for (int column = 0; column < table.columns(); ++column) {
      const QTextTableCell cell = table.cellAt(row, column);
      // A merged cell is written once, at its first row and column.
      if (cell.row() == row && cell.column() == column) Content(Elements(cell.begin()), depth);
      else Content({}, depth);
    }
    if (depth == 1) {
      Word("\\row");
    } else {
      Body += "{\\*\\nesttableprops";
      NeedDelimiter = true;
      RowDefinition(table, row, rights);
      Word("\\nestrow");
      // Readers that know nested tables skip this group; others pass over the starred one and take
      // the \par here as the end of the row.
      Body += "}{\\nonesttables\\par}";
    }
    Body += "\r\n";
    NeedDelimiter = false;
  }
}

void TRtfWriter::Flow(const QTextDocument& doc) {
  // The format caches and the image lookup go by Doc, so it has to change before any block is
  // written.
  Doc = &doc;
  PreviousListKey = -1;
  // A document without tables is its blocks one after another: walked as
  // they come, without a list of them first.
  if (doc.rootFrame()->childFrames().isEmpty()) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) TopBlock(block);
    return;
  }
  Content(Elements(doc.rootFrame()->begin()), 0);
}

// Builds each entry in Body, so the text must have been taken out before. It must also run before
// the font and colour tables are written, as styles may add to both.
QByteArray TRtfWriter::StyleSheet() {
  if (StyleList.empty()) return {};
  QByteArray sheet = "{\\stylesheet";
  for (size_t i = 0; i < StyleList.size(); ++i) {
    Body.clear();
    // Each style is a group of its own and starts from plain text, not from where the text or the
    // style before it ended.
    State = TRunState();
    Body += "{";
    Word("\\s", static_cast<int>(i + 1));
    if (const TRtfStyle* style = StyleList[i].Style) {
      QTextBlockFormat block = style->Block;
      // With the name left in, ParagraphWords would write a second \s and could add to StyleList
      // while this loop walks it.
      block.clearProperty(kRtfStyleName);  // a style is not of a style
      ParagraphWords(block);
      CharWords(RunStateOf(style->Char));
    }
    Text(StyleList[i].Name);
    Body += ";}";
    sheet += Body;
  }
  Body.clear();
  return sheet + "}\r\n";
}

QByteArray TRtfWriter::PageWords() const {
  if (!Extras) return {};
  const TRtfPage& page = Extras->Page;
  const std::pair<const char*, int> kWords[] = {
      {"\\paperw", page.Width},     {"\\paperh", page.Height},   {"\\margl", page.MarginLeft},
      {"\\margr", page.MarginRight}, {"\\margt", page.MarginTop}, {"\\margb", page.MarginBottom}};
  QByteArray out;
  for (const auto& [word, value] : kWords) {
    // A measure outside these bounds, such as one left at 0, is not written, and the reader uses
    // its own default.
    if (value >= kMinPageTwips && value <= kMaxPageTwips) out += word + QByteArray::number(value);
  }
  if (page.Width > page.Height && page.Height > 0) out += "\\landscape";
  return out;
}

QByteArray TRtfWriter::Write() {
  // Taken before the parts are written, because Flow makes Doc point to the header or footer.
  const QTextDocument& body = *Doc;
  QByteArray parts;
  for (QTextDocument* part : {Extras ? Extras->Header : nullptr, Extras ? Extras->Footer : nullptr}) {
    if (!part || part->isEmpty()) continue;
    Body = part == Extras->Header ? "{\\header" : "{\\footer";
    NeedDelimiter = true;
    Flow(*part);
    Body += "}\r\n";
    parts += Body;
    State = TRunState();  // the group's formats end with it
  }
  Body.clear();
  // Room for the text, each paragraph's words and the tables before it: the
  // whole file grows in one piece, and a long one is never copied again.
  // The head (the font, colour and style tables) is known only once the
  // text is written: it goes into room kept in front of the text. Fresh
  // memory costs a page fault per page on first touch, which for a long
  // document weighs more than writing it.
  Body.reserve(kHeadRoom + body.characterCount() + body.blockCount() * 16 + 4096);
  // What these bytes hold does not matter: the head overwrites them, and what it leaves over is
  // cut off.
  Body.resize(kHeadRoom);
  NeedDelimiter = false;
  Flow(body);
  QByteArray text = std::exchange(Body, QByteArray());
  // Has to come before the loops over Fonts and Colors below, which would otherwise miss what only
  // a style uses.
  const QByteArray sheet = StyleSheet();

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
  for (size_t i = 0; i < Fonts.size(); ++i) {
    out += "{\\f" + QByteArray::number(static_cast<int>(i)) + FamilyWord(Fonts[i].Hint) + "\\fcharset0 ";
    Body.clear();
    NeedDelimiter = false;
    Text(CleanRtfName(Fonts[i].Family));  // as the reader keeps it
    out += Body + ";}";
  }
  out += "}\r\n";
  if (!Colors.empty()) {
    // The empty entry before the first semicolon is number 0, the automatic colour, so real
    // colours start at 1.
    out += "{\\colortbl ;";
    for (const QColor& c : Colors)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
  }
  out += sheet;
  out += PageWords();
  out += "\\viewkind4\\uc1";
  out += parts;
  // The head is set against the end of its room, right before the text. A head of 900 bytes goes
  // to offset 3196, and the 3196 unused bytes before it are dropped.
  if (out.size() <= kHeadRoom) {
    std::copy(out.cbegin(), out.cend(), text.begin() + (kHeadRoom - out.size()));
    text.remove(0, kHeadRoom - out.size());  // the start moves on; nothing is copied
  } else {
    text.replace(0, kHeadRoom, out);
  }
  // Closes the group that {\rtf1 opened.
  text += "}\r\n";
  return text;
}

}  // namespace

// Uses a new writer for each call, so no font, colour or style number carries over between
// documents. The extras may be null.
QByteArray WriteRtf(const QTextDocument& document, const TRtfExtras* extras) {
  return TRtfWriter(document, extras).Write();
}
