/*
 * Reads RTF in one pass into up to three documents: body, header and footer. Run splits the bytes
 * into braces, control words, symbols and text. A "{" copies the state of the group around it and
 * a "}" drops that copy, so formats end with their group; the top group's Dest decides what each
 * token means. Text bytes wait in PendingBytes until FlushBytes decodes them, which has to happen
 * before a format, group or code page changes. ReadRtf is the way in and treats anything without
 * the RTF signature as plain text.
 */
#include "ui/rtf/RtfReader.h"

#include <QTextDocument>

#include <algorithm>
#include <climits>

#include "core/debug.h"
#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfParser.h"
#include "ui/rtf/RtfProperties.h"

namespace rtfread {

namespace {

// Groups nested deeper are only counted, in FlatDepth, so a file of nothing but braces cannot grow
// the stack without end.
constexpr int kMaxDepth = 1000;
constexpr int kMaxWordLetters = 32;
// Ten digits fit a long long with room to spare, so the sum cannot overflow before it is clamped
// to int.
constexpr int kMaxParamDigits = 10;
constexpr int kMaxUnicodeSkip = 16;
constexpr int kMaxStyles = 1000;
constexpr int kMaxListLevels = 9;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A byte of text that stands for itself: no group, control, line end, tab or zero.
bool OrdinaryTextByte(char c) {
  // Run passes stretches of these bytes to TextBytes, past TextByte's checks. A byte that TextByte
  // comes to treat specially in body text must be excluded here as well.
  return c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n' && c != '\t' && c != 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The words of a field instruction after its name: quoted or up to a blank;
// "\l" takes the next word as an anchor, other switches are dropped.
struct TInstruction {
  QString Name;
  QStringList Words;
  QString Anchor;
};

// Example: HYPERLINK "a.htm" \l "top" gives the name HYPERLINK, the one word a.htm and the anchor
// top. The name is put in upper case, so callers compare it with capitals.
TInstruction ParseInstruction(const QString& instruction) {
  TInstruction out;
  const QString text = instruction.trimmed();
  qsizetype i = 0;
  bool nextIsAnchor = false;
  bool first = true;
  while (i < text.size()) {
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i >= text.size()) break;
    QString token;
    if (text[i] == u'"') {
      const qsizetype end = text.indexOf(u'"', i + 1);
      // Without a closing quote the token runs to the end of the instruction.
      token = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? text.size() : end + 1;
    } else {
      qsizetype end = i;
      while (end < text.size() && !text[end].isSpace()) ++end;
      token = text.mid(i, end - i);
      i = end;
      if (first) {
        out.Name = token.toUpper();
        first = false;
        continue;
      }
      // Quoted tokens do not pass here, so a backslash inside quotes stays part of a word.
      if (token == QLatin1String("\\l")) {
        nextIsAnchor = true;
        continue;
      }
      if (token.startsWith(u'\\')) continue;  // other switches
    }
    first = false;
    if (nextIsAnchor) out.Anchor = token;
    else if (out.Words.size() < 8) out.Words.append(token);
    nextIsAnchor = false;
  }
  return out;
}

TList ListOfLevelNumbering(int nfc) {
  switch (nfc) {
    case 0: return TList::Decimal;
    case 1: return TList::UpperRoman;
    case 2: return TList::LowerRoman;
    case 3: return TList::UpperAlpha;
    case 4: return TList::LowerAlpha;
    case 255: return TList::None;  // no number
    case 23: return TList::Bullet;
    default: return TList::Decimal;  // ordinals, words, other scripts: numbers
  }
}

}  // namespace

// In points into the caller's bytes without a copy, so they must outlive the parser. Without
// extras, or without a header or footer document in them, the flow's Doc stays null and
// Destination skips such groups.
TParser::TParser(const QByteArray& input, QTextDocument& document, TRtfExtras* extras)
    : In(input.constData()), Size(static_cast<int>(input.size())), Extras(extras) {
  Flows[0].Doc = &document;
  if (extras) {
    Flows[1].Doc = extras->Header;
    Flows[2].Doc = extras->Footer;
  }
}

// Empties the documents, scans the bytes until the outer group closes or the input ends, then
// closes what is still open and hands out page and styles. The result tells whether the file was
// damaged; the text read up to there is kept either way.
bool TParser::Run() {
  std::array<bool, 3> undo{};
  for (size_t f = 0; f < Flows.size(); ++f) {
    QTextDocument* doc = Flows[f].Doc;
    if (!doc) continue;
    // Undo is off while the document is filled, so the reading leaves no undo steps; the caller's
    // setting is put back at the end.
    undo[f] = doc->isUndoRedoEnabled();
    doc->clear();
    doc->setUndoRedoEnabled(false);
    Flows[f].Cursor = QTextCursor(doc);
    // One edit block holds back layout and change signals until the whole text is in. The last
    // loop ends it for the same flows, those with a Doc.
    Flows[f].Cursor.beginEditBlock();
  }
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
        int j = i + 1;
        std::string word;
        // An overlong word is cut to kMaxWordLetters, but all its letters are consumed, so the
        // rest does not turn up as text.
        while (j < Size && IsLetter(In[j])) {
          if (static_cast<int>(word.size()) < kMaxWordLetters) word += In[j];
          ++j;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus sign belongs to the word only when a digit follows; otherwise it is left to be
        // read as text.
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
        // The bytes after \binN are raw and may hold braces and backslashes, so they are stepped
        // over here, before the scanner can take them for RTF.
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
        if (!Groups.empty()) ControlWord(word, hasParam, static_cast<int>(param));
      } else if (next == '\'') {
        int digits = 0;
        int value = 0;
        // For \'e9 the value is 14 * 16 + 9 = 233. With fewer than two hex digits the escape is
        // consumed and adds nothing.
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
    } else if (!Groups.empty() && SkipChars == 0 &&
               (Top().Dest == TDest::Body || Top().Dest == TDest::FieldInst) && OrdinaryTextByte(c)) {
      // A stretch of ordinary text goes in at once, as byte by byte.
      int end = i + 1;
      while (end < Size && OrdinaryTextByte(In[end])) ++end;
      // TextBytes does not count fallback characters, which is why this branch needs SkipChars to
      // be 0.
      TextBytes(In + i, end - i);
      i = end;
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
  for (size_t f = 0; f < Flows.size(); ++f) {
    if (!Flows[f].Doc) continue;
    for (int level = 0; level < Flows[f].OpenDepth; ++level) TrimRows(Flows[f].Levels[level]);
    Flows[f].Cursor.endEditBlock();
    Flows[f].Doc->setUndoRedoEnabled(undo[f]);
  }
  if (Extras) {
    // Waits for the end of the file because \landscape may come before the paper size. A size of
    // 11906 x 16838 becomes 16838 x 11906; one that is already wider than high stays.
    if (Landscape && Page.Width && Page.Height && Page.Width < Page.Height) std::swap(Page.Width, Page.Height);
    Extras->Page = Page;
    Extras->Styles = Styles;
  }
  return Damaged;
}

void TParser::OpenGroup(int offset) {
  if (Done) return;
  // Text before the brace belongs to the outer group and is decoded while that group is still on
  // top.
  FlushBytes();
  if (Groups.empty()) {
    Groups.emplace_back();
    Top().Start = offset;
    return;
  }
  if (FlatDepth > 0 || static_cast<int>(Groups.size()) >= kMaxDepth) {
    // Words and text inside such a group act on the deepest real group. CloseGroup counts these
    // braces down first, so the pairs stay matched.
    ++FlatDepth;
    return;
  }
  // A group ends the fallback characters of a \uN.
  SkipChars = 0;
  Top().SeenWord = true;
  // The copy is how a group inherits all formats and the destination; the fields reset below
  // belong to one group alone.
  TGroup group = Top();
  group.Start = offset;
  group.Starred = false;
  group.SeenWord = false;
  group.OwnsField = false;
  // Groups inside a picture, an object or a list marker hold nothing we
  // show ({\*\blipuid}, {\pntxtb}); inside the font and colour tables, the
  // list tables and a field instruction they continue them; in the style
  // sheet each group is one entry.
  if (group.Dest == TDest::Picture || group.Dest == TDest::Object || group.Dest == TDest::ListMarker ||
      group.Dest == TDest::StyleEntry)
    group.Dest = TDest::Skip;
  // An entry starts from plain formats, not from those around the style sheet, and counts as
  // paragraph style 0 until a word says otherwise.
  if (group.Dest == TDest::StyleSheet) {
    group.Dest = TDest::StyleEntry;
    group.Char = TCharState();
    group.Para = TParaState();
    StyleEntry = 0;
    StyleIsParagraph = true;
    StyleNameBytes.clear();
    StyleName.clear();
  }
  Groups.push_back(group);
}

// Ends the top group: its pending text is decoded first, then the group is popped, and what it
// collected goes to the group around it according to the destination.
void TParser::CloseGroup(int offset) {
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
  // Text of a header or footer goes to its document before the group ends.
  if (Groups.size() >= 2 && Top().Flow != Groups[Groups.size() - 2].Flow) FlushRun();
  TGroup closing = Top();
  Groups.pop_back();
  if (closing.OwnsField && !FieldInstructions.empty()) FieldInstructions.pop_back();
  if (Groups.empty()) {
    // The document's outer group ended; what follows is not read.
    Groups.push_back(closing);
    // The outer group is back on the stack for these two calls, since Top() and Flow() need one.
    FlushRun();
    FinishBlock(closing.Para);
    Groups.pop_back();
    Done = true;
    return;
  }
  switch (closing.Dest) {
    case TDest::ListMarker:
      // The marker kind was set on the inner group's copy and would be lost with it, so it is
      // handed to the paragraph outside.
      Top().Para.List = closing.Para.List;
      break;
    case TDest::Picture:
      if (!Pictures.empty()) {
        // The offsets span the group from its "{" through its "}", hence the + 1.
        if (Top().Dest == TDest::Body && !closing.Char.Hidden) InsertPicture(Pictures.back(), closing.Start, offset + 1);
        Pictures.pop_back();
      }
      break;
    case TDest::Object:
      if (Top().Dest == TDest::Body && !closing.Char.Hidden) InsertKept(closing.Start, offset + 1);
      break;
    // The groups of single entries inherit this destination. The test on the outer group lets only
    // the end of the table itself finish a leftover name.
    case TDest::FontTable:
      // A last entry without its ";".
      if (Top().Dest != TDest::FontTable && (!FontNameBytes.empty() || !FontName.isEmpty())) EndFontEntry();
      break;
    case TDest::StyleEntry:
      if (!StyleNameBytes.empty() || !StyleName.isEmpty()) {
        // EndStyleEntry takes the formats from Top(), so the entry's group goes back on the stack
        // for the call.
        Groups.push_back(closing);
        EndStyleEntry();
        Groups.pop_back();
      }
      break;
    case TDest::ListTable:
      if (InListDefinition && Top().Dest != TDest::ListTable) InListDefinition = false;
      break;
    default:
      break;
  }
}

// Handles a word that decides what its group holds; ControlWord asks only for the first word of a
// group. True means the word is used up, even where nothing changes, as for shppict. False lets
// ControlWord go on with it as an ordinary word.
bool TParser::Destination(const std::string& word) {
  TGroup& group = Top();
  static const char* const kSkipped[] = {
      "info", "footnote", "pntext", "pntxtb", "pntxta", "nonshppict", "nonesttables",
      "xe", "tc", "annotation", "atnid", "atnauthor", "themedata", "colorschememapping", "latentstyles",
      "datastore", "xmlnstbl", "rsidtbl", "generator", "filetbl", "revtbl", "pgdsctbl", "private",
      "userprops", "docvar", "bkmkstart", "bkmkend", "comment", "txe", "fldtype", "datafield",
      "mmathPr", "wgrffmtfilter", "listpicture", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
      "aftncn", "field_", "shpinst", "sp", "sn", "sv", "objdata", "result", "falt", "fontemb", "fontfile", "panose"};
  const auto isHeader = word == "header" || word == "headerl" || word == "headerr" || word == "headerf";
  const auto isFooter = word == "footer" || word == "footerl" || word == "footerr" || word == "footerf";
  if (isHeader || isFooter) {
    // The first header and the first footer, when the caller wants them.
    const int flow = isHeader ? 1 : 2;
    bool& taken = isHeader ? HeaderTaken : FooterTaken;
    if (Flows[flow].Doc && !taken && group.Dest == TDest::Body && group.Flow == 0) {
      // The collected run belongs to the body and has to be written before Flow() starts to name
      // the header or footer.
      FlushRun();
      taken = true;
      group.Flow = flow;
      group.Para = TParaState();
    } else {
      group.Dest = TDest::Skip;
    }
  } else if (word == "fonttbl") {
    group.Dest = TDest::FontTable;
  } else if (word == "colortbl") {
    group.Dest = TDest::ColorTable;
    // A further colour table replaces the earlier one, so indexes count from its own first entry.
    Colors.clear();
    ColorHasValue = false;
    Red = Green = Blue = 0;
  } else if (word == "stylesheet") {
    group.Dest = TDest::StyleSheet;
  } else if (word == "listtable") {
    group.Dest = TDest::ListTable;
    ListTableSeen = true;
  } else if (word == "listoverridetable") {
    group.Dest = TDest::ListOverrides;
  } else if (word == "fldinst") {
    group.Dest = TDest::FieldInst;
  } else if (word == "fldrslt") {
    group.Dest = TDest::Body;
    // The last instruction is that of the innermost open field. The link goes into the group's
    // character state, so inner groups inherit it and it ends with the result.
    if (!FieldInstructions.empty()) {
      const TInstruction instruction = ParseInstruction(FieldInstructions.back());
      if (instruction.Name == QLatin1String("HYPERLINK")) {
        QString target = instruction.Words.value(0);
        // Target a.htm with anchor top gives a.htm#top; an anchor alone gives #top, a place in the
        // same document.
        if (!instruction.Anchor.isEmpty()) target += u'#' + instruction.Anchor;
        group.Char.Link = target;
      } else if (instruction.Name == QLatin1String("CVLINK") && !RtfLinkWord(instruction.Words.value(0)).isEmpty()) {
        // RtfLinkWord strips blanks and quotes; a kind with nothing left after that makes no link.
        group.Char.LinkKind = RtfLinkWord(instruction.Words.value(0));
        group.Char.LinkTarget = RtfLinkWord(instruction.Words.value(1));
      }
      // Any other field (INCLUDEPICTURE, INCLUDETEXT, PAGE, ...) shows its result as it stands.
    }
  } else if (word == "field") {
    group.OwnsField = true;
    // Fields can nest, so their instructions form a stack; OwnsField makes CloseGroup pop the
    // entry with the right brace.
    FieldInstructions.emplace_back();
  } else if (word == "pict") {
    group.Dest = TDest::Picture;
    Pictures.emplace_back();
  } else if (word == "object") {
    group.Dest = TDest::Object;
  } else if (word == "pn") {
    group.Dest = TDest::ListMarker;
    // Numbers are assumed until a word inside the group, such as \pnlvlblt, names another kind.
    group.Para.List = TList::Decimal;
  } else if (word == "listtext") {
    // The marker of a Word list: text only where we do not build the list.
    if (ListTableSeen) group.Dest = TDest::Skip;
  } else if (word == "shppict" || word == "nesttableprops") {
    // shppict holds the picture Word shows; nesttableprops a nested row's definition.
  } else if (std::find_if(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return word == s; }) !=
             std::end(kSkipped)) {
    group.Dest = TDest::Skip;
  } else {
    return false;
  }
  return true;
}

// Collects Word's lists in two steps: the list table gives the levels of each \listid, the
// override table maps each \ls number to a \listid. True means the word belonged to one of the
// tables.
bool TParser::ListWord(const std::string& word, int param) {
  TGroup& group = Top();
  if (group.Dest == TDest::ListTable) {
    if (word == "list") {
      InListDefinition = true;
      CurrentList = TWordList();
      CurrentListId = 0;
    } else if (word == "listlevel") {
      // Each level counts as decimal until its \levelnfc or \levelnfcn comes.
      if (InListDefinition && CurrentList.Levels.size() < kMaxListLevels) CurrentList.Levels.push_back(TList::Decimal);
    } else if ((word == "levelnfc" || word == "levelnfcn") && InListDefinition && !CurrentList.Levels.empty()) {
      CurrentList.Levels.back() = ListOfLevelNumbering(param);
    } else if (word == "listid" && InListDefinition) {
      CurrentListId = param;
      // Stores a copy of the levels read so far, so \listid has to follow them in the definition.
      if (WordLists.size() < 1000) WordLists[CurrentListId] = CurrentList;
    }
    return true;
  }
  if (group.Dest == TDest::ListOverrides) {
    // \listid has to come before \ls in an override, because \ls stores the id remembered last.
    if (word == "listoverride") OverrideListId = 0;
    else if (word == "listid") OverrideListId = param;
    else if (word == "ls" && Overrides.size() < 1000) Overrides[param] = OverrideListId;
    return true;
  }
  return false;
}

// The order of the tests matters: skipped groups first, then destinations, then fallback
// characters, and only then the words by destination. Body text, field instructions and style
// entries share the format words at the end.
void TParser::ControlWord(const std::string& word, bool hasParam, int param) {
  TGroup& group = Top();
  // Taken before SeenWord is set, as the next line would always make it false.
  const bool firstWord = !group.SeenWord;
  group.SeenWord = true;
  // Returning before the destination test keeps a word such as \pict from making part of a skipped
  // group show again.
  if (group.Dest == TDest::Skip || group.Dest == TDest::Object) return;
  if (firstWord && Destination(word)) {
    FlushBytes();
    return;
  }
  if (group.Starred && firstWord) {
    group.Dest = TDest::Skip;  // "{\*\unknown ...}": skipped whole
    return;
  }
  // A whole control word counts as one fallback character and has no effect.
  if (SkipChars > 0) {
    --SkipChars;
    return;
  }
  FlushBytes();
  TCharState& chr = group.Char;
  TParaState& para = group.Para;
  const int p = hasParam ? param : 1;
  // \b turns bold on and \b0 turns it off; the other switches work alike.
  const bool on = !hasParam || param != 0;

  switch (group.Dest) {
    case TDest::FontTable:
      // The value -1 would not do here, because it is a possible font number: no font chosen and
      // no default given.
      CodePageFont = -2;  // a font's code page may change here
      if (word == "f") {
        FontTableEntry = param;
        Fonts[param] = TFont();
        FontNameBytes.clear();
        FontName.clear();
      } else if (word == "u" && hasParam) {
        // Bytes gathered so far are decoded first, so the name's characters stay in order.
        DecodeFontName();
        // The parameter is a signed 16-bit number: -3913 + 65536 = 61623, which is U+F0B7.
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
      // There is an entry to take, since Destination adds one whenever it sets this destination,
      // and groups nested inside become Skip.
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
        // A letter or Roman kind that an earlier word chose is kept, so \pnucrm\pnlvlbody stays
        // upper Roman.
        if (para.List == TList::Bullet || para.List == TList::None) para.List = TList::Decimal;
      } else if (word == "pnlcltr") para.List = TList::LowerAlpha;
      else if (word == "pnucltr") para.List = TList::UpperAlpha;
      else if (word == "pnlcrm") para.List = TList::LowerRoman;
      else if (word == "pnucrm") para.List = TList::UpperRoman;
      return;
    case TDest::ListTable:
    case TDest::ListOverrides:
      ListWord(word, param);
      return;
    case TDest::StyleEntry:
      if (word == "s") {
        StyleEntry = param;
        return;
      }
      if (word == "u" && hasParam) {
        DecodeStyleName();
        if (StyleName.size() < 256) StyleName += QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param));
        SkipChars = group.UnicodeSkip;
        return;
      }
      if (word == "uc") {
        group.UnicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip);
        return;
      }
      if (word == "cs" || word == "ds" || word == "ts" || word == "tsrowd") {
        // Character, section and table styles are read to their end, but EndStyleEntry does not
        // store them.
        StyleIsParagraph = false;
        return;
      }
      // The remaining words of an entry are formats and go through the same code as those of body
      // text.
      break;
    case TDest::FieldInst:
    case TDest::Body:
      break;
    default:
      return;
  }
  const bool body = group.Dest != TDest::StyleEntry;

  // Document settings.
  if (body) {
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
    // The page: values outside the bounds are not taken.
    static const std::map<std::string, int TRtfPage::*> kPage = {
        {"paperw", &TRtfPage::Width},       {"paperh", &TRtfPage::Height},   {"margl", &TRtfPage::MarginLeft},
        {"margr", &TRtfPage::MarginRight}, {"margt", &TRtfPage::MarginTop}, {"margb", &TRtfPage::MarginBottom}};
    if (auto found = kPage.find(word); found != kPage.end()) {
      // An unusable value leaves the one read before, or 0 for none.
      if (hasParam && param >= kMinPageTwips && param <= kMaxPageTwips) Page.*(found->second) = param;
      return;
    }
    if (word == "landscape") { Landscape = true; return; }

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
    if (word == "par" || word == "sect") { EndParagraph(); return; }
    if (word == "page") { EndParagraph(true); return; }
    if (group.Dest == TDest::Body && TableWord(word, hasParam, param)) return;
  }

  // Character formats.
  if (word == "plain") {
    const QString link = chr.Link, kind = chr.LinkKind, target = chr.LinkTarget;
    chr = TCharState();
    chr.Font = DefaultFont;
    // \plain inside a field result keeps it a link.
    chr.Link = link;
    chr.LinkKind = kind;
    chr.LinkTarget = target;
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
  // The size is in half points, so \fs24 means 12 points; a missing, zero or negative size falls
  // back to that.
  if (word == "fs") { chr.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24; return; }
  if (word == "cf") { chr.Foreground = p; return; }
  // Index 0 or no number means no background, so \highlight0 ends a highlight.
  if (word == "cb" || word == "highlight") { chr.Background = hasParam && param > 0 ? param : -1; return; }

  // Paragraph formats.
  if (word == "pard") {
    FlushRun();  // the text so far belongs where the paragraph was
    para = TParaState();
    BorderOwner = TBorderOwner::None;
    return;
  }
  if (word == "s") { para.Style = param; return; }
  if (word == "ql") { para.Align = 0; return; }
  if (word == "qr") { para.Align = 1; return; }
  if (word == "qc") { para.Align = 2; return; }
  if (word == "qj") { para.Align = 3; return; }
  if (word == "li") { para.LeftIndent = param; return; }
  if (word == "ri") { para.RightIndent = param; return; }
  if (word == "fi") { para.FirstIndent = param; return; }
  if (word == "sb") { para.SpaceBefore = param; return; }
  if (word == "sa") { para.SpaceAfter = param; return; }
  if (word == "tx" || word == "tb") {
    // A bar tab draws the frame's tab line there; it is a tab stop as well.
    if (word == "tb") para.Frame |= kRtfFrameTabLines;
    // Each position is kept once, in file order, and at most 256 of them.
    if (para.Tabs.size() < 256 && std::find(para.Tabs.begin(), para.Tabs.end(), param) == para.Tabs.end())
      para.Tabs.push_back(param);
    return;
  }
  if (word == "ls") { para.WordList = param; return; }
  if (word == "ilvl") { para.ListLevel = std::clamp(param, 0, kMaxListLevels - 1); return; }

  // Paragraph frames: a side word, then the words that describe its line.
  static const std::map<std::string, int> kParagraphSides = {
      {"brdrl", kRtfFrameLeft}, {"brdrr", kRtfFrameRight}, {"brdrt", kRtfFrameTop}, {"brdrb", kRtfFrameBottom},
      {"box", kRtfFrameSides}};
  if (auto found = kParagraphSides.find(word); found != kParagraphSides.end()) {
    // \box sets all four sides at once, 1 + 2 + 4 + 8 = 15. The owner set here sends the line
    // words that follow to the paragraph and not to a table cell.
    para.Frame |= found->second;
    BorderOwner = TBorderOwner::Paragraph;
    return;
  }
  if (word == "brdrs" || word == "brdrdb" || word == "brdrth" || word == "brdrsh" || word == "brdrdot" ||
      word == "brdrdash" || word == "brdrhair" || word == "brdrw" || word == "brsp" || word == "brdrcf" ||
      word == "brdrnone" || word == "brdrnil") {
    // A paragraph has one line width, one distance and one double flag for all its sides, so the
    // last \brdrw or \brsp counts.
    if (BorderOwner == TBorderOwner::Paragraph) {
      if (word == "brdrdb") para.Frame |= kRtfFrameDouble;
      else if (word == "brdrw") para.FrameWidth = std::clamp(param, 0, 1440);
      else if (word == "brsp") para.FrameDistance = std::clamp(param, 0, 1440);
    } else if (BorderOwner == TBorderOwner::Cell && body) {
      TBorder& side = DefinitionLevel().Next.Sides[BorderSide];
      if (word == "brdrdb") side.Double = true;
      else if (word == "brdrw") side.Width = std::clamp(param, 0, 1440);
      else if (word == "brdrcf") side.Color = param;
      else if (word == "brdrnone" || word == "brdrnil") side.Set = false;
    }
    return;
  }
  // Any other word is ignored, its text kept (the RTF rule).
}

void TParser::ControlSymbol(char symbol) {
  TGroup& group = Top();
  if (symbol == '*') {
    // SeenWord stays as it is, so the word after "\*" still counts as the group's first.
    group.Starred = true;
    return;
  }
  group.SeenWord = true;
  if (group.Dest == TDest::Skip || group.Dest == TDest::Object) return;
  if (group.Dest == TDest::Picture) return;
  if (symbol == '\\' || symbol == '{' || symbol == '}') {
    // An escaped character is text like any other, so TextByte counts it as a fallback character
    // or adds it to a name.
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
    // A backslash at a line end works as \par. Of a CR LF pair the CR comes here, and TextByte
    // drops the LF.
    case '\r':
    case '\n': EndParagraph(); break;
    case '\t': AppendText(QStringLiteral("\t")); break;
    default: break;  // \: \| and the like
  }
}

// The code page of the group's font, or of the default font, comes first; a font that names none
// leaves the document's.
int TParser::CodePage() const {
  const int font = Groups.back().Char.Font >= 0 ? Groups.back().Char.Font : DefaultFont;
  // Asked for each text byte: the last answer serves while nothing it rests on changed.
  if (font == CodePageFont && DocumentCodePage == CodePageDocument) return CodePageOfFont;
  int codePage = DocumentCodePage;
  if (auto found = Fonts.find(font); found != Fonts.end() && found->second.CodePage) codePage = found->second.CodePage;
  CodePageFont = font;
  CodePageDocument = DocumentCodePage;
  CodePageOfFont = codePage;
  return codePage;
}

void TParser::TextBytes(const char* bytes, int count) {
  Top().SeenWord = true;
  const int cp = CodePage();
  // One batch has one code page, so a change decodes the earlier bytes first. Otherwise bytes pile
  // up across calls, which joins double-byte characters: in code page 932, \'83 followed by a
  // plain A is one character.
  if (!PendingBytes.empty() && cp != PendingCodePage) FlushBytes();
  PendingCodePage = cp;
  PendingBytes.append(bytes, static_cast<size_t>(count));
}

// Takes one literal byte and files it by destination: body and instruction text waits to be
// decoded, names grow byte by byte, and a ";" ends a font, style or colour entry.
void TParser::TextByte(char c) {
  TGroup& group = Top();
  // Line ends do not count as content, so a destination word may stand on the line after its
  // brace.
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
    case TDest::StyleEntry:
      if (c == '\r' || c == '\n') return;
      if (SkipChars > 0) {
        --SkipChars;
        return;
      }
      if (c == ';') EndStyleEntry();
      else if (StyleNameBytes.size() < 256) StyleNameBytes += c;
      return;
    case TDest::ColorTable:
      if (c == ';') {
        // An entry without components, often the first, is stored as an invalid colour, so the
        // later ones keep their indexes: in "\colortbl;\red255;" red is index 1.
        Colors.push_back(ColorHasValue ? QColor(Red, Green, Blue) : QColor());
        Red = Green = Blue = 0;
        ColorHasValue = false;
      }
      return;
    case TDest::Picture: {
      const int v = HexValue(c);
      if (v < 0) return;
      TPicture& pic = Pictures.back();
      // Two hex digits make a byte: 8 waits, then 9 completes 0x89. Blanks and line ends between
      // them were passed over above.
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

void TParser::DecodeFontName() {
  if (FontNameBytes.empty()) return;
  // The font's own code page applies only if \fcharset or \cpg came before the name.
  const int cp = FontTableEntry >= 0 ? Fonts[FontTableEntry].CodePage : 0;
  FontName += DecodeCodePage(FontNameBytes, cp ? cp : DocumentCodePage);
  FontNameBytes.clear();
}

void TParser::EndFontEntry() {
  DecodeFontName();
  if (FontTableEntry >= 0) Fonts[FontTableEntry].Name = CleanRtfName(FontName);
  FontName.clear();
}

void TParser::DecodeStyleName() {
  if (StyleNameBytes.empty()) return;
  StyleName += DecodeCodePage(StyleNameBytes, DocumentCodePage);
  StyleNameBytes.clear();
}

void TParser::EndStyleEntry() {
  DecodeStyleName();
  const QString name = CleanRtfName(StyleName);
  // Cleared before the checks, so a rejected entry leaves nothing to the next one and CloseGroup
  // does not end the same entry twice.
  StyleName.clear();
  // The first style of a number wins; a later one with the same number is dropped.
  if (!StyleIsParagraph || name.isEmpty() || Styles.size() >= kMaxStyles || StyleNames.count(StyleEntry)) return;
  StyleNames[StyleEntry] = name;
  TRtfStyle style;
  style.Name = name;
  // The formats are read when the name ends, so they have to stand before it in the entry.
  style.Block = BlockFormat(Top().Para);
  style.Char = CharFormat(Top().Char);
  Styles.append(style);
}

void TParser::HexByte(int value) {
  TGroup& group = Top();
  group.SeenWord = true;
  // Unlike in TextByte, a ";" written as \'3b does not end the entry; it joins the name, and
  // CleanRtfName removes it.
  if (group.Dest == TDest::FontTable) {
    if (SkipChars > 0) --SkipChars;
    else if (FontNameBytes.size() < 256) FontNameBytes += static_cast<char>(value);
    return;
  }
  if (group.Dest == TDest::StyleEntry) {
    if (SkipChars > 0) --SkipChars;
    else if (StyleNameBytes.size() < 256) StyleNameBytes += static_cast<char>(value);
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

void TParser::UnicodeChar(int value) {
  FlushBytes();
  const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
  AppendText(QString(QChar(unit)));
  SkipChars = Top().UnicodeSkip;
}

void TParser::FlushBytes() {
  if (PendingBytes.empty()) return;
  const QString text = DecodeCodePage(PendingBytes, PendingCodePage);
  // Emptied before AppendText, so a flush reached from there would find nothing to add twice.
  PendingBytes.clear();
  AppendText(text);
}

}  // namespace rtfread

// The signature has to be the very first bytes; even a leading blank makes the input plain text.
bool LooksLikeRtf(const QByteArray& bytes) { return bytes.startsWith("{\\rtf"); }

// Replaces the document's content in either case. For plain text the extras are emptied too, so
// nothing from an earlier file stays behind in them.
TRtfReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document, TRtfExtras* extras) {
  TRtfReadResult result;
  if (!LooksLikeRtf(bytes)) {
    result.IsRtf = false;
    document.setPlainText(QString::fromUtf8(bytes));
    if (extras) {
      extras->Page = TRtfPage();
      extras->Styles.clear();
      if (extras->Header) extras->Header->clear();
      if (extras->Footer) extras->Footer->clear();
    }
    return result;
  }
  rtfread::TParser parser(bytes, document, extras);
  result.Damaged = parser.Run();
  result.TableTooLarge = parser.TableTooLarge;
  return result;
}
