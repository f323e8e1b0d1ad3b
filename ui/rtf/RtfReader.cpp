#include "ui/rtf/RtfReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "core/debug.h"
#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfProperties.h"

namespace {

constexpr int kMaxDepth = 1000;
constexpr int kMaxWordLetters = 32;
constexpr int kMaxParamDigits = 10;
constexpr int kMaxUnicodeSkip = 16;
constexpr int kReaderDefaultHalfPoints = 24;
constexpr qint64 kMaxPicturePixels = 16LL * 1024 * 1024;

enum class TDest {
  Body,        // text that shows
  Skip,        // nothing in it shows
  FontTable,
  ColorTable,
  FieldInst,   // the field's instruction
  Picture,
  Object,      // an OLE object, kept whole
  ListMarker,  // \pn: the paragraph's bullet or numbering
};

enum class TList { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct TCharState {
  bool Bold = false, Italic = false, Underline = false, Strike = false, Hidden = false;
  int Font = -1;  // -1: the document's default font
  int HalfPoints = kReaderDefaultHalfPoints;
  int Foreground = -1, Background = -1;  // colour table indexes; -1: none
  QString Link;
  bool operator==(const TCharState&) const = default;
};

struct TParaState {
  int Align = 0;  // 0 left, 1 right, 2 centre, 3 justified
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0, SpaceBefore = 0, SpaceAfter = 0;  // twips
  std::vector<int> Tabs;  // twips
  TList List = TList::None;
  bool InTable = false;  // \intbl: a \par ends a cell's line, not the row's paragraph
};

struct TGroup {
  TCharState Char;
  TParaState Para;
  TDest Dest = TDest::Body;
  int UnicodeSkip = 1;
  int Start = 0;             // offset of the group's "{"
  bool Starred = false;      // "{\*": an unknown word makes the group skipped
  bool SeenWord = false;     // something came after the "{" (or "{\*"): a destination word must come first
  bool OwnsField = false;    // the group is a \field
};

struct TFont {
  QString Name;
  int CodePage = 0;  // 0: the document's
  QFont::StyleHint Hint = QFont::AnyStyle;
};

struct TPicture {
  QString Kind;  // "png", "jpeg" or another blip that we keep as bytes
  int PixelWidth = 0, PixelHeight = 0, GoalWidth = 0, GoalHeight = 0, ScaleX = 100, ScaleY = 100;
  QByteArray Data;
  int PendingNibble = -1;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The URL of a HYPERLINK field instruction; empty for other fields.
QString HyperlinkTarget(const QString& instruction) {
  const QString text = instruction.trimmed();
  if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
  QString target, anchor;
  const QString rest = text.mid(9);
  qsizetype i = 0;
  bool nextIsAnchor = false;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i].isSpace()) ++i;
    if (i >= rest.size()) break;
    QString token;
    if (rest[i] == u'"') {
      const qsizetype end = rest.indexOf(u'"', i + 1);
      token = rest.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? rest.size() : end + 1;
    } else {
      qsizetype end = i;
      while (end < rest.size() && !rest[end].isSpace()) ++end;
      token = rest.mid(i, end - i);
      i = end;
      if (token == QLatin1String("\\l")) {
        nextIsAnchor = true;
        continue;
      }
      if (token.startsWith(u'\\')) continue;  // other switches
    }
    if (nextIsAnchor) anchor = token;
    else if (target.isEmpty()) target = token;
    nextIsAnchor = false;
  }
  if (!anchor.isEmpty()) target += u'#' + anchor;
  return target;
}

// Characters a QTextDocument gives meanings of its own (block and frame
// boundaries, objects, line ends) never come from the text.
bool IsStructural(char16_t c) {
  return (c < 0x20 && c != u'\t') || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter ||
         c == 0xFDD0 || c == 0xFDD1;
}

class TRtfParser {
 public:
  TRtfParser(const QByteArray& input, QTextDocument& document)
      : In(input.constData()), Size(static_cast<int>(input.size())), Doc(document), Cursor(&document) {}

  bool Run();  // true when damaged

 private:
  TGroup& Top() { return Groups.back(); }
  void OpenGroup(int offset);
  void CloseGroup(int offset);
  void ControlWord(const std::string& word, bool hasParam, int param, int offset);
  void ControlSymbol(char symbol);
  bool Destination(const std::string& word);
  void TextByte(char c);
  void HexByte(int value);
  void UnicodeChar(int value);
  void DecodeFontName();
  void EndFontEntry();
  void Binary(int length);

  int CodePage() const;
  void FlushBytes();
  void AppendText(const QString& text);
  void FlushRun();
  QTextCharFormat CharFormat(const TCharState& state) const;
  const QTextCharFormat& CachedFormat(const TCharState& state);
  void EnsureBlock();
  void EndParagraph(bool pageBreakAfter = false);
  void FinishBlock(const TParaState& para);
  void InsertObject(const QTextCharFormat& format);
  void InsertPicture(const TPicture& picture, int start, int end);
  void InsertKept(int start, int end);

  const char* In;
  int Size;
  QTextDocument& Doc;
  QTextCursor Cursor;
  std::vector<TGroup> Groups;
  int FlatDepth = 0;  // braces deeper than kMaxDepth, read flat
  bool Damaged = false;
  bool Done = false;

  int DocumentCodePage = kDefaultCodePage;
  int DefaultFont = -1;
  std::map<int, TFont> Fonts;
  int FontTableEntry = -1;
  std::string FontNameBytes;  // the entry's name bytes not yet decoded
  QString FontName;
  std::vector<QColor> Colors;
  int Red = 0, Green = 0, Blue = 0;
  bool ColorHasValue = false;

  std::string PendingBytes;  // text bytes not yet decoded
  int PendingCodePage = 0;
  int SkipChars = 0;         // fallback characters after \uN still to skip
  QString RunText;
  TCharState RunState;
  bool RunStateValid = false;

  bool NeedBlock = false;       // the last paragraph ended; the next content opens a block
  bool BlockStarted = false;    // the document's first block is in use
  bool PendingCellTab = false;  // a table cell ended; a tab separates it from the next
  bool PendingCellLine = false;  // a paragraph inside a cell ended; a line break follows if the cell goes on
  bool BreakBeforeNext = false;
  std::vector<QString> FieldInstructions;
  std::vector<TPicture> Pictures;
  std::vector<std::pair<TCharState, QTextCharFormat>> Formats;  // the few a document uses, built once
  QTextList* LastList = nullptr;
  TList LastListKind = TList::None;
  int LastListBlock = -1;
};

bool TRtfParser::Run() {
  const bool undo = Doc.isUndoRedoEnabled();
  Doc.clear();
  Doc.setUndoRedoEnabled(false);
  Cursor = QTextCursor(&Doc);
  Cursor.beginEditBlock();
  Groups.reserve(64);
  int i = 0;
  // The outer group.
  while (i < Size && !Done) {
    const char c = In[i];
    if (c == '{') {
      OpenGroup(i);
      ++i;
    } else if (c == '}') {
      CloseGroup(i);
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= Size) {
        Damaged = true;
        break;
      }
      const char next = In[i + 1];
      if (IsLetter(next)) {
        const int start = i;
        int j = i + 1;
        std::string word;
        while (j < Size && IsLetter(In[j])) {
          if (static_cast<int>(word.size()) < kMaxWordLetters) word += In[j];
          ++j;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        if (j < Size && In[j] == '-' && j + 1 < Size && IsDigit(In[j + 1])) {
          negative = true;
          ++j;
        }
        int digits = 0;
        while (j < Size && IsDigit(In[j]) && digits < kMaxParamDigits) {
          param = param * 10 + (In[j] - '0');
          hasParam = true;
          ++j;
          ++digits;
        }
        if (negative) param = -param;
        param = std::clamp<long long>(param, INT_MIN, INT_MAX);
        if (j < Size && In[j] == ' ') ++j;  // the delimiter belongs to the word
        i = j;
        if (word == "bin" && hasParam) {
          FlushBytes();
          const int length = std::max(0, static_cast<int>(param));
          const int available = Size - i;
          if (length > available) Damaged = true;
          const int taken = std::min(length, available);
          if (!Groups.empty()) {
            if (SkipChars > 0) --SkipChars;
            else if (Top().Dest == TDest::Picture) Pictures.back().Data.append(In + i, taken);
          }
          i += taken;
          continue;
        }
        if (!Groups.empty()) ControlWord(word, hasParam, static_cast<int>(param), start);
      } else if (next == '\'') {
        int digits = 0;
        int value = 0;
        while (digits < 2 && i + 2 + digits < Size && HexValue(In[i + 2 + digits]) >= 0) {
          value = value * 16 + HexValue(In[i + 2 + digits]);
          ++digits;
        }
        if (digits < 2 && i + 2 + digits >= Size) Damaged = true;  // cut off inside the escape
        i += 2 + digits;
        if (digits == 2 && !Groups.empty()) HexByte(value);
      } else {
        i += 2;
        if (!Groups.empty()) ControlSymbol(next);
      }
    } else {
      if (!Groups.empty()) TextByte(c);
      ++i;
    }
  }
  if (!Groups.empty()) {
    Damaged = true;
    // Whatever was open: pictures and objects are dropped, the text stays.
    FlushBytes();
    FlushRun();
    FinishBlock(Top().Para);
  }
  Cursor.endEditBlock();
  Doc.setUndoRedoEnabled(undo);
  return Damaged;
}

void TRtfParser::OpenGroup(int offset) {
  if (Done) return;
  FlushBytes();
  if (Groups.empty()) {
    Groups.emplace_back();
    Top().Start = offset;
    return;
  }
  if (FlatDepth > 0 || static_cast<int>(Groups.size()) >= kMaxDepth) {
    ++FlatDepth;
    return;
  }
  // A group ends the fallback characters of a \uN.
  SkipChars = 0;
  Top().SeenWord = true;
  TGroup group = Top();
  group.Start = offset;
  group.Starred = false;
  group.SeenWord = false;
  group.OwnsField = false;
  // Groups inside a picture, an object or a list marker hold nothing we
  // show ({\*\blipuid}, {\pntxtb}); inside the font and colour tables and a
  // field instruction they continue them.
  if (group.Dest == TDest::Picture || group.Dest == TDest::Object || group.Dest == TDest::ListMarker)
    group.Dest = TDest::Skip;
  Groups.push_back(group);
}

void TRtfParser::CloseGroup(int offset) {
  if (FlatDepth > 0) {
    --FlatDepth;
    return;
  }
  if (Groups.empty()) {
    Damaged = true;  // a "}" with no group open
    return;
  }
  FlushBytes();
  SkipChars = 0;
  TGroup closing = Top();
  Groups.pop_back();
  if (closing.OwnsField && !FieldInstructions.empty()) FieldInstructions.pop_back();
  if (Groups.empty()) {
    // The document's outer group ended; what follows is not read.
    FlushRun();
    FinishBlock(closing.Para);
    Done = true;
    return;
  }
  switch (closing.Dest) {
    case TDest::ListMarker:
      Top().Para.List = closing.Para.List;
      break;
    case TDest::Picture:
      if (!Pictures.empty()) {
        if (Top().Dest == TDest::Body && !closing.Char.Hidden) InsertPicture(Pictures.back(), closing.Start, offset + 1);
        Pictures.pop_back();
      }
      break;
    case TDest::Object:
      if (Top().Dest == TDest::Body && !closing.Char.Hidden) InsertKept(closing.Start, offset + 1);
      break;
    case TDest::FontTable:
      // A last entry without its ";".
      if (Top().Dest != TDest::FontTable && (!FontNameBytes.empty() || !FontName.isEmpty())) EndFontEntry();
      break;
    default:
      break;
  }
}

bool TRtfParser::Destination(const std::string& word) {
  TGroup& group = Top();
  static const char* const kSkipped[] = {
      "stylesheet", "info", "listtable", "listoverridetable", "header", "headerl", "headerr", "headerf",
      "footer", "footerl", "footerr", "footerf", "footnote", "pntext", "pntxtb", "pntxta", "nonshppict",
      "xe", "tc", "annotation", "atnid", "atnauthor", "themedata", "colorschememapping", "latentstyles",
      "datastore", "xmlnstbl", "rsidtbl", "generator", "filetbl", "revtbl", "pgdsctbl", "private",
      "userprops", "docvar", "bkmkstart", "bkmkend", "comment", "txe", "fldtype", "datafield",
      "mmathPr", "wgrffmtfilter", "listpicture", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
      "aftncn", "field_", "shpinst", "sp", "sn", "sv", "objdata", "result", "falt", "fontemb", "fontfile", "panose"};
  if (word == "fonttbl") {
    group.Dest = TDest::FontTable;
  } else if (word == "colortbl") {
    group.Dest = TDest::ColorTable;
    Colors.clear();
    ColorHasValue = false;
    Red = Green = Blue = 0;
  } else if (word == "fldinst") {
    group.Dest = TDest::FieldInst;
  } else if (word == "fldrslt") {
    group.Dest = TDest::Body;
    if (!FieldInstructions.empty()) group.Char.Link = HyperlinkTarget(FieldInstructions.back());
  } else if (word == "field") {
    group.OwnsField = true;
    FieldInstructions.emplace_back();
  } else if (word == "pict") {
    group.Dest = TDest::Picture;
    Pictures.emplace_back();
  } else if (word == "object") {
    group.Dest = TDest::Object;
  } else if (word == "pn") {
    group.Dest = TDest::ListMarker;
    group.Para.List = TList::Decimal;
  } else if (word == "shppict" || word == "listtext") {
    // shppict holds the picture Word shows; listtext the marker of a list we do not build.
  } else if (std::find_if(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return word == s; }) !=
             std::end(kSkipped)) {
    group.Dest = TDest::Skip;
  } else {
    return false;
  }
  return true;
}

void TRtfParser::ControlWord(const std::string& word, bool hasParam, int param, int offset) {
  TGroup& group = Top();
  const bool firstWord = !group.SeenWord;
  group.SeenWord = true;
  if (group.Dest == TDest::Skip || group.Dest == TDest::Object) return;
  if (firstWord && Destination(word)) {
    FlushBytes();
    return;
  }
  if (group.Starred && firstWord) {
    group.Dest = TDest::Skip;  // "{\*\unknown ...}": skipped whole
    return;
  }
  if (SkipChars > 0) {
    --SkipChars;
    return;
  }
  FlushBytes();
  TCharState& chr = group.Char;
  TParaState& para = group.Para;
  const int p = hasParam ? param : 1;
  const bool on = !hasParam || param != 0;

  switch (group.Dest) {
    case TDest::FontTable:
      if (word == "f") {
        FontTableEntry = param;
        Fonts[param] = TFont();
        FontNameBytes.clear();
        FontName.clear();
      } else if (word == "u" && hasParam) {
        DecodeFontName();
        if (FontName.size() < 256) FontName += QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param));
        SkipChars = group.UnicodeSkip;
      } else if (word == "uc") {
        group.UnicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip);
      } else if (FontTableEntry >= 0) {
        TFont& font = Fonts[FontTableEntry];
        if (word == "fcharset") font.CodePage = CodePageOfCharset(param);
        else if (word == "cpg" && IsKnownCodePage(param)) font.CodePage = param;
        else if (word == "froman") font.Hint = QFont::Serif;
        else if (word == "fswiss") font.Hint = QFont::SansSerif;
        else if (word == "fmodern") font.Hint = QFont::TypeWriter;
        else if (word == "fscript") font.Hint = QFont::Cursive;
        else if (word == "fdecor") font.Hint = QFont::Decorative;
      }
      return;
    case TDest::ColorTable:
      if (word == "red") Red = std::clamp(param, 0, 255), ColorHasValue = true;
      else if (word == "green") Green = std::clamp(param, 0, 255), ColorHasValue = true;
      else if (word == "blue") Blue = std::clamp(param, 0, 255), ColorHasValue = true;
      return;
    case TDest::Picture: {
      TPicture& pic = Pictures.back();
      if (word == "pngblip") pic.Kind = "png";
      else if (word == "jpegblip") pic.Kind = "jpeg";
      else if (word == "wmetafile" || word == "emfblip" || word == "dibitmap" || word == "wbitmap" ||
               word == "macpict" || word == "pmmetafile")
        pic.Kind = QString::fromStdString(word);
      else if (word == "picw") pic.PixelWidth = param;
      else if (word == "pich") pic.PixelHeight = param;
      else if (word == "picwgoal") pic.GoalWidth = param;
      else if (word == "pichgoal") pic.GoalHeight = param;
      else if (word == "picscalex") pic.ScaleX = param;
      else if (word == "picscaley") pic.ScaleY = param;
      return;
    }
    case TDest::ListMarker:
      if (word == "pnlvlblt") para.List = TList::Bullet;
      else if (word == "pnlvlcont") para.List = TList::None;
      else if (word == "pndec" || word == "pnlvlbody" || word == "pnlvl") {
        if (para.List == TList::Bullet || para.List == TList::None) para.List = TList::Decimal;
      } else if (word == "pnlcltr") para.List = TList::LowerAlpha;
      else if (word == "pnucltr") para.List = TList::UpperAlpha;
      else if (word == "pnlcrm") para.List = TList::LowerRoman;
      else if (word == "pnucrm") para.List = TList::UpperRoman;
      return;
    case TDest::FieldInst:
    case TDest::Body:
      break;
    default:
      return;
  }

  // Document settings.
  if (word == "ansicpg") {
    if (IsKnownCodePage(param)) DocumentCodePage = param;
    else DSA("RTF: unknown code page %d read as 1252", param);
    return;
  }
  if (word == "pc") { DocumentCodePage = 437; return; }
  if (word == "pca") { DocumentCodePage = 850; return; }
  if (word == "mac") { DocumentCodePage = 10000; return; }
  if (word == "ansi") { DocumentCodePage = kDefaultCodePage; return; }
  if (word == "deff") { DefaultFont = param; return; }
  if (word == "uc") { group.UnicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip); return; }
  if (word == "u") {
    if (hasParam) UnicodeChar(param);
    return;
  }

  // Characters.
  static const std::map<std::string, char16_t> kChars = {
      {"tab", u'\t'}, {"line", QChar::LineSeparator}, {"emdash", 0x2014}, {"endash", 0x2013},
      {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
      {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
      {"zwj", 0x200D}, {"zwnj", 0x200C}, {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};
  if (auto found = kChars.find(word); found != kChars.end()) {
    AppendText(QString(QChar(found->second)));
    return;
  }
  if (word == "par" && para.InTable) {
    if (!PendingCellTab) PendingCellLine = true;
    return;
  }
  if (word == "par" || word == "sect") { EndParagraph(); return; }
  if (word == "page") { EndParagraph(true); return; }
  if (word == "cell" || word == "nestcell") {
    if (PendingCellTab) AppendText(QStringLiteral("\t"));
    PendingCellLine = false;
    PendingCellTab = true;
    return;
  }
  if (word == "row" || word == "nestrow") {
    PendingCellTab = PendingCellLine = false;
    EndParagraph();
    return;
  }
  if (word == "intbl") {
    para.InTable = true;
    return;
  }

  // Character formats.
  if (word == "plain") {
    const QString link = chr.Link;
    chr = TCharState();
    chr.Font = DefaultFont;
    chr.Link = link;  // \plain inside a field result keeps it a link
    return;
  }
  if (word == "b") { chr.Bold = on; return; }
  if (word == "i") { chr.Italic = on; return; }
  if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulwave" || word == "uldash" ||
      word == "ulth" || word == "uldashd" || word == "uldashdd") {
    chr.Underline = on;
    return;
  }
  if (word == "ulnone") { chr.Underline = false; return; }
  if (word == "strike" || word == "striked") { chr.Strike = on; return; }
  if (word == "v") { chr.Hidden = on; return; }
  if (word == "f") { chr.Font = param; return; }
  if (word == "fs") { chr.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : kReaderDefaultHalfPoints; return; }
  if (word == "cf") { chr.Foreground = p; return; }
  if (word == "cb" || word == "highlight") { chr.Background = hasParam && param > 0 ? param : -1; return; }

  // Paragraph formats.
  if (word == "pard") {
    para = TParaState();
    return;
  }
  if (word == "ql") { para.Align = 0; return; }
  if (word == "qr") { para.Align = 1; return; }
  if (word == "qc") { para.Align = 2; return; }
  if (word == "qj") { para.Align = 3; return; }
  if (word == "li") { para.LeftIndent = param; return; }
  if (word == "ri") { para.RightIndent = param; return; }
  if (word == "fi") { para.FirstIndent = param; return; }
  if (word == "sb") { para.SpaceBefore = param; return; }
  if (word == "sa") { para.SpaceAfter = param; return; }
  if (word == "tx") {
    if (para.Tabs.size() < 256) para.Tabs.push_back(param);
    return;
  }
  (void)offset;
  // Any other word is ignored, its text kept (the RTF rule).
}

void TRtfParser::ControlSymbol(char symbol) {
  TGroup& group = Top();
  if (symbol == '*') {
    group.Starred = true;
    return;
  }
  group.SeenWord = true;
  if (group.Dest == TDest::Skip || group.Dest == TDest::Object) return;
  if (group.Dest == TDest::Picture) return;
  if (symbol == '\\' || symbol == '{' || symbol == '}') {
    TextByte(symbol);
    return;
  }
  if (SkipChars > 0) {
    --SkipChars;
    return;
  }
  if (group.Dest != TDest::Body) return;
  FlushBytes();
  switch (symbol) {
    case '~': AppendText(QString(QChar(0x00A0))); break;
    case '-': AppendText(QString(QChar(0x00AD))); break;
    case '_': AppendText(QString(QChar(0x2011))); break;
    case '\r':
    case '\n': EndParagraph(); break;
    case '\t': AppendText(QStringLiteral("\t")); break;
    default: break;  // \: \| and the like
  }
}

int TRtfParser::CodePage() const {
  const int font = Groups.back().Char.Font >= 0 ? Groups.back().Char.Font : DefaultFont;
  if (auto found = Fonts.find(font); found != Fonts.end() && found->second.CodePage) return found->second.CodePage;
  return DocumentCodePage;
}

void TRtfParser::TextByte(char c) {
  TGroup& group = Top();
  if (c != '\r' && c != '\n') group.SeenWord = true;
  switch (group.Dest) {
    case TDest::Body:
    case TDest::FieldInst:
      if (c == '\r' || c == '\n') return;
      if (SkipChars > 0) {
        --SkipChars;
        return;
      }
      if (c == '\t') {
        AppendText(QStringLiteral("\t"));
        return;
      }
      if (c == 0) return;
      break;
    case TDest::FontTable:
      if (c == '\r' || c == '\n') return;
      if (SkipChars > 0) {
        --SkipChars;
        return;
      }
      if (c == ';') {
        EndFontEntry();
      } else if (FontNameBytes.size() < 256) {
        FontNameBytes += c;
      }
      return;
    case TDest::ColorTable:
      if (c == ';') {
        Colors.push_back(ColorHasValue ? QColor(Red, Green, Blue) : QColor());
        Red = Green = Blue = 0;
        ColorHasValue = false;
      }
      return;
    case TDest::Picture: {
      const int v = HexValue(c);
      if (v < 0) return;
      TPicture& pic = Pictures.back();
      if (pic.PendingNibble < 0) {
        pic.PendingNibble = v;
      } else {
        pic.Data.append(static_cast<char>(pic.PendingNibble * 16 + v));
        pic.PendingNibble = -1;
      }
      return;
    }
    default:
      return;
  }
  const int cp = CodePage();
  if (!PendingBytes.empty() && cp != PendingCodePage) FlushBytes();
  PendingCodePage = cp;
  PendingBytes += c;
}

void TRtfParser::DecodeFontName() {
  if (FontNameBytes.empty()) return;
  const int cp = FontTableEntry >= 0 ? Fonts[FontTableEntry].CodePage : 0;
  FontName += DecodeCodePage(FontNameBytes, cp ? cp : DocumentCodePage);
  FontNameBytes.clear();
}

void TRtfParser::EndFontEntry() {
  DecodeFontName();
  FontName.removeIf([](QChar c) { return !IsFontNameChar(c); });
  if (FontTableEntry >= 0) Fonts[FontTableEntry].Name = FontName.trimmed().left(kMaxFontNameLength).trimmed();
  FontName.clear();
}

void TRtfParser::HexByte(int value) {
  TGroup& group = Top();
  group.SeenWord = true;
  if (group.Dest == TDest::FontTable) {
    if (SkipChars > 0) --SkipChars;
    else if (FontNameBytes.size() < 256) FontNameBytes += static_cast<char>(value);
    return;
  }
  if (group.Dest != TDest::Body && group.Dest != TDest::FieldInst) return;
  if (SkipChars > 0) {
    --SkipChars;
    return;
  }
  const int cp = CodePage();
  if (!PendingBytes.empty() && cp != PendingCodePage) FlushBytes();
  PendingCodePage = cp;
  PendingBytes += static_cast<char>(value);
}

void TRtfParser::UnicodeChar(int value) {
  FlushBytes();
  const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
  AppendText(QString(QChar(unit)));
  SkipChars = Top().UnicodeSkip;
}

void TRtfParser::FlushBytes() {
  if (PendingBytes.empty()) return;
  const QString text = DecodeCodePage(PendingBytes, PendingCodePage);
  PendingBytes.clear();
  AppendText(text);
}

void TRtfParser::AppendText(const QString& input) {
  QString text = input;
  if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return IsStructural(c.unicode()); }))
    text.removeIf([](QChar c) { return IsStructural(c.unicode()); });
  if (text.isEmpty()) return;
  TGroup& group = Top();
  if (group.Dest == TDest::FieldInst) {
    if (!FieldInstructions.empty() && FieldInstructions.back().size() < 4096) FieldInstructions.back() += text;
    return;
  }
  if (group.Dest != TDest::Body || group.Char.Hidden) return;
  if (RunStateValid && !(RunState == group.Char)) FlushRun();
  if (!RunStateValid) {
    RunState = group.Char;
    RunStateValid = true;
  }
  if (PendingCellTab || PendingCellLine) {
    RunText += PendingCellTab ? QChar(u'\t') : QChar(QChar::LineSeparator);
    PendingCellTab = PendingCellLine = false;
  }
  RunText += text;
}

QTextCharFormat TRtfParser::CharFormat(const TCharState& state) const {
  QTextCharFormat format;
  const int fontIndex = state.Font >= 0 ? state.Font : DefaultFont;
  if (auto found = Fonts.find(fontIndex); found != Fonts.end() && !found->second.Name.isEmpty()) {
    format.setFontFamilies(QStringList{found->second.Name});
    format.setFontStyleHint(found->second.Hint);
  } else if (auto deflt = Fonts.find(DefaultFont); deflt != Fonts.end() && !deflt->second.Name.isEmpty()) {
    format.setFontFamilies(QStringList{deflt->second.Name});
    format.setFontStyleHint(deflt->second.Hint);
  }
  format.setFontPointSize(state.HalfPoints / 2.0);
  format.setFontWeight(state.Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(state.Italic);
  format.setFontUnderline(state.Underline);
  format.setFontStrikeOut(state.Strike);
  if (state.Foreground >= 0 && state.Foreground < static_cast<int>(Colors.size()) && Colors[state.Foreground].isValid())
    format.setForeground(Colors[state.Foreground]);
  if (state.Background >= 0 && state.Background < static_cast<int>(Colors.size()) && Colors[state.Background].isValid())
    format.setBackground(Colors[state.Background]);
  if (!state.Link.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(state.Link);
  }
  return format;
}

const QTextCharFormat& TRtfParser::CachedFormat(const TCharState& state) {
  for (const auto& [known, format] : Formats) {
    if (known == state) return format;
  }
  if (Formats.size() >= 64) Formats.clear();
  Formats.emplace_back(state, CharFormat(state));
  return Formats.back().second;
}

void TRtfParser::EnsureBlock() {
  if (NeedBlock) {
    // A fresh format: the new block must not join the previous one's list.
    QTextBlockFormat format;
    if (BreakBeforeNext) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    Cursor.insertBlock(format);
    NeedBlock = false;
    BreakBeforeNext = false;
  }
  BlockStarted = true;
}

void TRtfParser::FlushRun() {
  if (RunText.isEmpty()) {
    RunStateValid = false;
    return;
  }
  EnsureBlock();
  Cursor.insertText(RunText, CachedFormat(RunState));
  RunText.clear();
  RunStateValid = false;
}

void TRtfParser::FinishBlock(const TParaState& para) {
  // A paragraph takes the properties in force at its end.
  if (NeedBlock) return;
  QTextBlockFormat format;
  format.setPageBreakPolicy(Cursor.blockFormat().pageBreakPolicy());
  static const Qt::Alignment kAlign[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
  format.setAlignment(kAlign[para.Align]);
  format.setLeftMargin(para.LeftIndent / kTwipsPerPixel);
  format.setRightMargin(para.RightIndent / kTwipsPerPixel);
  format.setTextIndent(para.FirstIndent / kTwipsPerPixel);
  format.setTopMargin(para.SpaceBefore / kTwipsPerPixel);
  format.setBottomMargin(para.SpaceAfter / kTwipsPerPixel);
  if (!para.Tabs.empty()) {
    QList<QTextOption::Tab> tabs;
    for (const int tab : para.Tabs) tabs.append(QTextOption::Tab(tab / kTwipsPerPixel, QTextOption::LeftTab));
    format.setTabPositions(tabs);
  }
  Cursor.setBlockFormat(format);
  const QTextBlock block = Cursor.block();
  if (para.List == TList::None) {
    LastList = nullptr;
    LastListKind = TList::None;
    return;
  }
  if (LastList && LastListKind == para.List && LastListBlock == block.blockNumber() - 1) {
    LastList->add(block);
  } else {
    static const std::map<TList, QTextListFormat::Style> kStyles = {
        {TList::Bullet, QTextListFormat::ListDisc}, {TList::Decimal, QTextListFormat::ListDecimal},
        {TList::LowerAlpha, QTextListFormat::ListLowerAlpha}, {TList::UpperAlpha, QTextListFormat::ListUpperAlpha},
        {TList::LowerRoman, QTextListFormat::ListLowerRoman}, {TList::UpperRoman, QTextListFormat::ListUpperRoman}};
    QTextListFormat listFormat;
    listFormat.setStyle(kStyles.at(para.List));
    LastList = Cursor.createList(listFormat);
    LastListKind = para.List;
  }
  LastListBlock = block.blockNumber();
}

void TRtfParser::EndParagraph(bool pageBreakAfter) {
  if (Top().Dest != TDest::Body || Top().Char.Hidden) return;
  FlushBytes();
  FlushRun();
  PendingCellTab = PendingCellLine = false;
  EnsureBlock();
  FinishBlock(Top().Para);
  NeedBlock = true;
  BreakBeforeNext = pageBreakAfter;
}

void TRtfParser::InsertObject(const QTextCharFormat& format) {
  FlushBytes();
  FlushRun();
  EnsureBlock();
  Cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void TRtfParser::InsertPicture(const TPicture& picture, int start, int end) {
  if (picture.Kind != QLatin1String("png") && picture.Kind != QLatin1String("jpeg")) {
    InsertKept(start, end);
    return;
  }
  QBuffer buffer;
  buffer.setData(picture.Data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, picture.Kind.toLatin1());
  const QSize size = reader.size();
  QImage image;
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() <= kMaxPicturePixels) image = reader.read();
  if (image.isNull()) {
    InsertKept(start, end);
    return;
  }
  const QString name = QStringLiteral("rtfimage:") +
                       QString::fromLatin1(QCryptographicHash::hash(picture.Data, QCryptographicHash::Sha1).toHex());
  Doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat format;
  format.setName(name);
  const double width = picture.GoalWidth > 0 ? picture.GoalWidth * (picture.ScaleX / 100.0) / kTwipsPerPixel
                                             : image.width() * (picture.ScaleX / 100.0);
  const double height = picture.GoalHeight > 0 ? picture.GoalHeight * (picture.ScaleY / 100.0) / kTwipsPerPixel
                                                : image.height() * (picture.ScaleY / 100.0);
  format.setWidth(width > 0 ? width : image.width());
  format.setHeight(height > 0 ? height : image.height());
  format.setProperty(kRtfImageBytes, picture.Data);
  format.setProperty(kRtfImageKind, picture.Kind);
  format.setProperty(kRtfImagePixelWidth, picture.PixelWidth > 0 ? picture.PixelWidth : image.width());
  format.setProperty(kRtfImagePixelHeight, picture.PixelHeight > 0 ? picture.PixelHeight : image.height());
  InsertObject(format);
}

void TRtfParser::InsertKept(int start, int end) {
  QTextCharFormat format = CharFormat(Top().Char);
  format.setObjectType(kRtfKeptObjectType);
  format.setProperty(kRtfKeptGroup, QByteArray(In + start, end - start));
  InsertObject(format);
}

}  // namespace

bool LooksLikeRtf(const QByteArray& bytes) { return bytes.startsWith("{\\rtf"); }

TRtfReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document) {
  TRtfReadResult result;
  if (!LooksLikeRtf(bytes)) {
    result.IsRtf = false;
    document.setPlainText(QString::fromUtf8(bytes));
    return result;
  }
  TRtfParser parser(bytes, document);
  result.Damaged = parser.Run();
  return result;
}
