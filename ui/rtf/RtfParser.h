// The RTF reader's inner parts, shared by its source files: the group
// states, the documents being filled (body, header, footer) and the parser.
// Only ui/rtf/ includes this header.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <QTextFormat>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ui/rtf/RtfExtras.h"

class QTextDocument;
class QTextList;
class QTextTable;

namespace rtfread {

inline constexpr int kMaxTableDepth = 4;       // deeper tables read flat into the fourth
inline constexpr int kMaxTableColumns = 63;    // further \cellx ignored, further cells join the last
inline constexpr int kMaxTableRows = 32767;    // a longer table stops the reading
inline constexpr int kDefaultBorderTwips = 15;

enum class TDest {
  Body,        // text that shows
  Skip,        // nothing in it shows
  FontTable,
  ColorTable,
  StyleSheet,  // \stylesheet: its groups are entries
  StyleEntry,  // one entry: formats, then the name up to ";"
  ListTable,   // \listtable (Word's lists)
  ListOverrides,
  FieldInst,   // the field's instruction
  Picture,
  Object,      // an OLE object, kept whole
  ListMarker,  // \pn: the paragraph's bullet or numbering
};

enum class TList { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct TCharState {
  bool Bold = false, Italic = false, Underline = false, Strike = false, Hidden = false;
  int Font = -1;  // -1: the document's default font
  int HalfPoints = 24;
  int Foreground = -1, Background = -1;  // colour table indexes; -1: none
  QString Link;                          // a HYPERLINK field's target
  QString LinkKind, LinkTarget;          // a project link's kind and target
  bool operator==(const TCharState&) const = default;
};

struct TParaState {
  int Align = 0;  // 0 left, 1 right, 2 centre, 3 justified
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0, SpaceBefore = 0, SpaceAfter = 0;  // twips
  std::vector<int> Tabs;  // twips
  TList List = TList::None;  // \pn
  int WordList = -1;         // \ls
  int ListLevel = 0;         // \ilvl
  bool InTable = false;      // \intbl
  int Itap = 0;              // \itap: the table depth
  int Style = -1;            // \s
  int Frame = 0;             // kRtfFrame... bits
  int FrameWidth = 0, FrameDistance = 0;  // twips
  bool operator==(const TParaState&) const = default;
};

struct TGroup {
  TCharState Char;
  TParaState Para;
  TDest Dest = TDest::Body;
  int Flow = 0;              // 0 body, 1 header, 2 footer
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

struct TBorder {
  bool Set = false;
  bool Double = false;
  int Width = kDefaultBorderTwips;
  int Color = -1;
};

// One \cellx of a row definition with the cell words before it.
struct TCellDef {
  int Right = 0;
  std::array<TBorder, 4> Sides;  // left, top, right, bottom
  int Pattern = -1;              // \clcbpat
  int Shading = 0;               // \clshdng, hundredths of a percent
};

struct TTableLevel {
  QTextTable* Table = nullptr;  // open while the cursor is inside it
  int Row = 0, Col = 0;         // the cell being read
  bool RowDone = false;         // \row came: the next content opens a row
  bool Moved = false;           // \cell came: the next content opens the next cell
  std::vector<TCellDef> Defs;   // the row definition
  TCellDef Next;                // the cell words before the next \cellx
  int Gap = 0, Left = 0;        // \trgaph, \trleft
};

// A document being filled: the body, the header or the footer.
struct TFlow {
  QTextDocument* Doc = nullptr;
  QTextCursor Cursor;
  bool NeedBlock = false;       // the last paragraph ended; the next content opens a block
  bool BlockFinished = false;   // the cursor's block took its paragraph's format and nothing came since
  bool BreakBeforeNext = false;
  QString RunText;
  TCharState RunState;
  bool RunStateValid = false;
  int RunDepth = 0;             // the table depth of the run's text
  QTextList* LastList = nullptr;
  TList LastListKind = TList::None;
  int LastListLevel = 0;
  int LastListBlock = -1;
  std::map<long long, QTextList*> WordLists;  // by \ls and \ilvl
  std::array<TTableLevel, kMaxTableDepth> Levels;
  int OpenDepth = 0;
};

struct TWordList {
  std::vector<TList> Levels;  // by \ilvl
};

class TParser {
 public:
  TParser(const QByteArray& input, QTextDocument& document, TRtfExtras* extras);

  bool Run();  // true when damaged

 private:
  TGroup& Top() { return Groups.back(); }
  TFlow& Flow() { return Flows[Top().Flow]; }
  void OpenGroup(int offset);
  void CloseGroup(int offset);
  void ControlWord(const std::string& word, bool hasParam, int param);
  bool TableWord(const std::string& word, bool hasParam, int param);
  bool ListWord(const std::string& word, int param);
  void ControlSymbol(char symbol);
  bool Destination(const std::string& word);
  void TextByte(char c);
  // Bytes that TextByte would each add to the text as they are.
  void TextBytes(const char* bytes, int count);
  void HexByte(int value);
  void UnicodeChar(int value);
  void DecodeFontName();
  void EndFontEntry();
  void DecodeStyleName();
  void EndStyleEntry();

  int CodePage() const;
  void FlushBytes();
  void AppendText(const QString& text);
  void FlushRun();
  QTextCharFormat CharFormat(const TCharState& state) const;
  QTextBlockFormat BlockFormat(const TParaState& para) const;
  const QTextBlockFormat& CachedBlockFormat(const TParaState& para);
  const QTextCharFormat& CachedFormat(const TCharState& state);
  void EnsureBlock(int depth, const TCharState* firstText = nullptr);
  void EndParagraph(bool pageBreakAfter = false);
  void FinishBlock(const TParaState& para);
  void AddToList(const TParaState& para);
  TList WordListKind(int ls, int level) const;
  void InsertObject(const QTextCharFormat& format);
  void InsertPicture(const TPicture& picture, int start, int end);
  void InsertKept(int start, int end);

  // Tables (RtfReaderTables.cpp).
  static int Depth(const TParaState& para);
  void Enter(TFlow& flow, int depth);
  void OpenLevel(TFlow& flow, int level);
  void CloseLevel(TFlow& flow);
  void TrimRows(TTableLevel& level);
  void MoveInLevel(TFlow& flow, TTableLevel& level);
  void EndCell(int level);
  void EndRow(int level);
  void ApplyRowFormat(TTableLevel& level);
  TTableLevel& DefinitionLevel();
  QColor ColorAt(int index) const;

  const char* In;
  int Size;
  TRtfExtras* Extras;
  std::array<TFlow, 3> Flows;
  bool HeaderTaken = false, FooterTaken = false;
  std::vector<TGroup> Groups;
  int FlatDepth = 0;  // braces deeper than the bound, read flat
  bool Damaged = false;
  bool Done = false;

  int DocumentCodePage = 1252;
  int DefaultFont = -1;
  std::map<int, TFont> Fonts;
  int FontTableEntry = -1;
  std::string FontNameBytes;  // the entry's name bytes not yet decoded
  QString FontName;
  std::vector<QColor> Colors;
  int Red = 0, Green = 0, Blue = 0;
  bool ColorHasValue = false;

  // The style sheet.
  std::map<int, QString> StyleNames;  // by \s
  QList<TRtfStyle> Styles;
  int StyleEntry = 0;
  bool StyleIsParagraph = true;
  std::string StyleNameBytes;  // the entry's name bytes not yet decoded
  QString StyleName;

  // Word's list tables.
  std::map<int, TWordList> WordLists;  // by \listid
  int CurrentListId = 0;
  TWordList CurrentList;
  bool InListDefinition = false;
  std::map<int, int> Overrides;       // \ls → \listid
  int OverrideListId = 0;
  bool ListTableSeen = false;

  // Borders: which side the next \brdr... words describe.
  enum class TBorderOwner { None, Paragraph, Cell } BorderOwner = TBorderOwner::None;
  int BorderSide = 0;

  TRtfPage Page;
  bool Landscape = false;

  std::string PendingBytes;  // text bytes not yet decoded
  int PendingCodePage = 0;
  int SkipChars = 0;         // fallback characters after \uN still to skip
  std::vector<QString> FieldInstructions;
  std::vector<TPicture> Pictures;
  std::vector<std::pair<TCharState, QTextCharFormat>> Formats;  // the few a document uses, built once
  // The last paragraph's state and format: paragraphs mostly look like the one before.
  TParaState LastPara;
  QTextBlockFormat LastParaFormat;
  bool LastParaValid = false;
  // The code page of the last font asked for, until the fonts change.
  mutable int CodePageFont = -2, CodePageOfFont = 0, CodePageDocument = 0;

 public:
  bool TableTooLarge = false;
};

}  // namespace rtfread
