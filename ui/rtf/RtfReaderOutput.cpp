// The RTF reader's output: text runs, paragraphs, lists and pictures put
// into the document being filled.
#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>

#include "ui/rtf/RtfCharsets.h"
#include "ui/rtf/RtfParser.h"
#include "ui/rtf/RtfProperties.h"

namespace rtfread {

namespace {

// The limit is inclusive: 4096 x 4096 is exactly 16777216 pixels and is still decoded, while one
// more row sends the picture to InsertKept.
constexpr qint64 kMaxPicturePixels = 16LL * 1024 * 1024;

// Characters a QTextDocument gives meanings of its own (block and frame
// boundaries, objects, line ends) never come from the text.
bool IsStructural(char16_t c) {
  // Tab is the one control character that passes. U+2028 is not listed either, so a line separator
  // in the text survives as a break inside its paragraph.
  return (c < 0x20 && c != u'\t') || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter ||
         c == 0xFDD0 || c == 0xFDD1;
}

}  // namespace

// Gathers text into the flow's pending run instead of inserting it at once, so neighbouring pieces
// with equal character state reach the document in one insertText. FlushRun does the insertion,
// when the state or the table depth changes or a paragraph end or object needs it.
void TParser::AppendText(const QString& input) {
  QString text = input;
  if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return IsStructural(c.unicode()); }))
    text.removeIf([](QChar c) { return IsStructural(c.unicode()); });
  if (text.isEmpty()) return;
  TGroup& group = Top();
  if (group.Dest == TDest::FieldInst) {
    // The length is tested before the append, so an instruction may pass 4096 by the rest of the
    // last piece; later pieces are dropped.
    if (!FieldInstructions.empty() && FieldInstructions.back().size() < 4096) FieldInstructions.back() += text;
    return;
  }
  if (group.Dest != TDest::Body || group.Char.Hidden) return;
  TFlow& flow = Flow();
  const int depth = Depth(group.Para);
  // The old run has to go out before RunState is overwritten, because FlushRun formats the text
  // with the stored state and depth, not with the group's current ones.
  if (flow.RunStateValid && (!(flow.RunState == group.Char) || flow.RunDepth != depth)) FlushRun();
  if (!flow.RunStateValid) {
    flow.RunState = group.Char;
    flow.RunStateValid = true;
    flow.RunDepth = depth;
  }
  flow.RunText += text;
}

QTextCharFormat TParser::CharFormat(const TCharState& state) const {
  QTextCharFormat format;
  // A negative font number stands for "none chosen" and takes the default font. A number that is
  // not in the table, or whose entry has no name, ends up there too; if the default has no name
  // either, no family is set.
  const int fontIndex = state.Font >= 0 ? state.Font : DefaultFont;
  if (auto found = Fonts.find(fontIndex); found != Fonts.end() && !found->second.Name.isEmpty()) {
    format.setFontFamilies(QStringList{found->second.Name});
    format.setFontStyleHint(found->second.Hint);
  } else if (auto deflt = Fonts.find(DefaultFont); deflt != Fonts.end() && !deflt->second.Name.isEmpty()) {
    format.setFontFamilies(QStringList{deflt->second.Name});
    format.setFontStyleHint(deflt->second.Hint);
  }
  // Sizes are held in half points, so 25 gives 12.5 pt; dividing by 2.0 keeps the half.
  format.setFontPointSize(state.HalfPoints / 2.0);
  format.setFontWeight(state.Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(state.Italic);
  format.setFontUnderline(state.Underline);
  format.setFontStrikeOut(state.Strike);
  if (const QColor c = ColorAt(state.Foreground); c.isValid()) format.setForeground(c);
  if (const QColor c = ColorAt(state.Background); c.isValid()) format.setBackground(c);
  // A hyperlink wins over a project link: the field properties are set only when Link is empty.
  if (!state.Link.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(state.Link);
  } else if (!state.LinkKind.isEmpty()) {
    format.setProperty(kRtfFieldType, kRtfProjectLinkField);
    format.setProperty(kRtfFieldData, state.LinkKind);
    format.setProperty(kRtfFieldTarget, state.LinkTarget);
  }
  return format;
}

// Any index outside the colour table gives an invalid QColor, which CharFormat takes as "leave
// this colour unset".
QColor TParser::ColorAt(int index) const {
  if (index < 0 || index >= static_cast<int>(Colors.size())) return {};
  return Colors[index];
}

QTextBlockFormat TParser::BlockFormat(const TParaState& para) const {
  QTextBlockFormat format;
  static const Qt::Alignment kAlign[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
  // Align indexes the array directly, so it must stay within 0 to 3, in the order left, right,
  // centre, justified.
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
  if (para.Frame) {
    // The frame goes into custom properties with its numbers unconverted, unlike the margins
    // above, which are turned from twips into pixels.
    format.setProperty(kRtfFrameStyle, para.Frame);
    format.setProperty(kRtfFrameLineWidth, para.FrameWidth);
    format.setProperty(kRtfFrameDistance, para.FrameDistance);
  }
  if (auto found = StyleNames.find(para.Style); found != StyleNames.end())
    format.setProperty(kRtfStyleName, found->second);
  return format;
}

// Looks the state up by a linear search and builds the format on a miss. The reference holds only
// until the next call, which may clear or grow the cache, so callers use it at once.
const QTextCharFormat& TParser::CachedFormat(const TCharState& state) {
  for (const auto& [known, format] : Formats) {
    if (known == state) return format;
  }
  if (Formats.size() >= 64) Formats.clear();
  Formats.emplace_back(state, CharFormat(state));
  return Formats.back().second;
}

// Remembers just the last paragraph state, which is enough for runs of like paragraphs and for the
// start and end of one paragraph. The next call may overwrite the result, so callers that change
// it take a copy.
const QTextBlockFormat& TParser::CachedBlockFormat(const TParaState& para) {
  if (!LastParaValid || !(LastPara == para)) {
    LastPara = para;
    LastParaFormat = BlockFormat(para);
    LastParaValid = true;
  }
  return LastParaFormat;
}

// Makes sure there is an open block at the given table depth before anything is inserted. Blocks
// are created late: EndParagraph only sets NeedBlock, and the block appears when the next text,
// object or paragraph end arrives. firstText is null for objects and empty paragraphs.
void TParser::EnsureBlock(int depth, const TCharState* firstText) {
  TFlow& flow = Flow();
  Enter(flow, depth);
  flow.BlockFinished = false;
  if (flow.NeedBlock) {
    // A fresh format, not joining the previous block's list: the one the
    // paragraph has so far, which it mostly keeps to its end (FinishBlock
    // then need not set it again).
    QTextBlockFormat format = CachedBlockFormat(Top().Para);
    // The break was asked for at the end of the previous paragraph, but Qt stores it on the block
    // that follows.
    if (flow.BreakBeforeNext) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The block's own character format is its first text's: a list draws
    // the item's number in it. (An empty paragraph keeps the format before
    // it, which is what the writer gives back.)
    if (firstText) flow.Cursor.insertBlock(format, CachedFormat(*firstText));
    else flow.Cursor.insertBlock(format);
    flow.NeedBlock = false;
    flow.BreakBeforeNext = false;
  } else if (firstText && flow.Cursor.block().length() == 1) {
    // A block the document made itself, still empty: the one after a
    // table, a cell's first.
    flow.Cursor.setBlockCharFormat(CachedFormat(*firstText));
  }
}

void TParser::FlushRun() {
  TFlow& flow = Flow();
  if (flow.RunText.isEmpty()) {
    flow.RunStateValid = false;
    return;
  }
  // The run's own depth is used, since the group's paragraph state may have changed after the text
  // was read.
  EnsureBlock(flow.RunDepth, &flow.RunState);
  flow.Cursor.insertText(flow.RunText, CachedFormat(flow.RunState));
  flow.RunText.clear();
  flow.RunStateValid = false;
}

void TParser::FinishBlock(const TParaState& para) {
  // A paragraph takes the properties in force at its end.
  TFlow& flow = Flow();
  // With NeedBlock set there is no open block to finish, and BlockFinished keeps a second call
  // from putting the same block into a list again.
  if (flow.NeedBlock || flow.BlockFinished) return;
  flow.BlockFinished = true;
  QTextBlockFormat format = CachedBlockFormat(para);
  const QTextBlockFormat current = flow.Cursor.blockFormat();
  // The cached format knows nothing of page breaks, so the policy EnsureBlock gave the block is
  // carried over; otherwise setBlockFormat would erase it.
  format.setPageBreakPolicy(current.pageBreakPolicy());
  if (format != current) flow.Cursor.setBlockFormat(format);
  // Joining the list comes last because Qt keeps list membership in the block format, which the
  // call above replaces.
  AddToList(para);
}

// Resolves \ls in two steps, override to list to levels. A level past the end takes the last one:
// level 3 of a list with a single level reads levels[0]. A failed lookup gives None, and AddToList
// then tries the \pn kind.
TList TParser::WordListKind(int ls, int level) const {
  const auto over = Overrides.find(ls);
  if (over == Overrides.end()) return TList::None;
  const auto list = WordLists.find(over->second);
  if (list == WordLists.end() || list->second.Levels.empty()) return TList::None;
  const auto& levels = list->second.Levels;
  return levels[std::min<size_t>(level, levels.size() - 1)];
}

void TParser::AddToList(const TParaState& para) {
  TFlow& flow = Flow();
  const QTextBlock block = flow.Cursor.block();
  static const std::map<TList, QTextListFormat::Style> kStyles = {
      {TList::Bullet, QTextListFormat::ListDisc}, {TList::Decimal, QTextListFormat::ListDecimal},
      {TList::LowerAlpha, QTextListFormat::ListLowerAlpha}, {TList::UpperAlpha, QTextListFormat::ListUpperAlpha},
      {TList::LowerRoman, QTextListFormat::ListLowerRoman}, {TList::UpperRoman, QTextListFormat::ListUpperRoman}};
  const auto newList = [&](TList kind) {
    QTextListFormat listFormat;
    listFormat.setStyle(kStyles.at(kind));
    // Qt counts list indents from 1, RTF levels from 0. createList also puts the cursor's current
    // block into the new list, so no separate add is needed.
    listFormat.setIndent(para.ListLevel + 1);
    return flow.Cursor.createList(listFormat);
  };
  // Word's lists (\ls): a list goes on wherever its paragraphs are.
  const TList wordKind = para.WordList >= 0 ? WordListKind(para.WordList, para.ListLevel) : TList::None;
  if (wordKind != TList::None) {
    // Packs list and level into one key: \ls 3 at level 2 gives 50. Keys stay distinct while
    // levels are below 16.
    const long long key = static_cast<long long>(para.WordList) * 16 + para.ListLevel;
    // A known key continues its list even after ordinary paragraphs, so numbering goes on. Once
    // the flow has 1000 lists, paragraphs with a new key stay unlisted.
    auto found = flow.WordLists.find(key);
    if (found != flow.WordLists.end()) found->second->add(block);
    else if (flow.WordLists.size() < 1000) flow.WordLists[key] = newList(wordKind);
    flow.LastList = nullptr;
    flow.LastListKind = TList::None;
    return;
  }
  // Rich-edit lists (\pn): neighbouring paragraphs of one kind and level.
  if (para.List == TList::None) {
    flow.LastList = nullptr;
    flow.LastListKind = TList::None;
    return;
  }
  // Joining needs the directly preceding block: after a list item in block 7, block 8 can join,
  // but block 9 starts a new list and its numbering begins again.
  if (flow.LastList && flow.LastListKind == para.List && flow.LastListLevel == para.ListLevel &&
      flow.LastListBlock == block.blockNumber() - 1) {
    flow.LastList->add(block);
  } else {
    flow.LastList = newList(para.List);
    flow.LastListKind = para.List;
    flow.LastListLevel = para.ListLevel;
  }
  flow.LastListBlock = block.blockNumber();
}

// Closes the current paragraph, creating its block first if it had no content. Text, \par, \par,
// text therefore gives three blocks, the middle one empty.
void TParser::EndParagraph(bool pageBreakAfter) {
  if (Top().Dest != TDest::Body || Top().Char.Hidden) return;
  // Must precede the RunText test below, which decides whether the paragraph still has text
  // waiting.
  FlushBytes();
  TFlow& flow = Flow();
  // The paragraph ends where its text went.
  if (!flow.RunText.isEmpty()) FlushRun();
  else EnsureBlock(Depth(Top().Para));
  FinishBlock(Top().Para);
  flow.NeedBlock = true;
  flow.BreakBeforeNext = pageBreakAfter;
}

// Pending text is flushed first so that the object lands after it. The placeholder is inserted
// directly because AppendText would strip that character.
void TParser::InsertObject(const QTextCharFormat& format) {
  FlushBytes();
  FlushRun();
  EnsureBlock(Depth(Top().Para));
  Flow().Cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// start and end bound the picture's group in the input; they matter only when the picture cannot
// be shown and its bytes are kept instead.
void TParser::InsertPicture(const TPicture& picture, int start, int end) {
  if (picture.Kind != QLatin1String("png") && picture.Kind != QLatin1String("jpeg")) {
    InsertKept(start, end);
    return;
  }
  QBuffer buffer;
  buffer.setData(picture.Data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, picture.Kind.toLatin1());
  // The size is asked for before decoding, so an oversized picture is never read into memory. An
  // unknown size also leaves the image null and leads to InsertKept.
  const QSize size = reader.size();
  QImage image;
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() <= kMaxPicturePixels) image = reader.read();
  if (image.isNull()) {
    InsertKept(start, end);
    return;
  }
  // Naming by content hash lets a repeated picture share one resource.
  const QString name = QStringLiteral("rtfimage:") +
                       QString::fromLatin1(QCryptographicHash::hash(picture.Data, QCryptographicHash::Sha1).toHex());
  Flow().Doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat format;
  format.setName(name);
  // The goal size is in twips and needs converting; the fallback is already in pixels. A 300 pixel
  // image without a goal at 50 percent becomes 150 wide.
  const double width = picture.GoalWidth > 0 ? picture.GoalWidth * (picture.ScaleX / 100.0) / kTwipsPerPixel
                                             : image.width() * (picture.ScaleX / 100.0);
  const double height = picture.GoalHeight > 0 ? picture.GoalHeight * (picture.ScaleY / 100.0) / kTwipsPerPixel
                                                : image.height() * (picture.ScaleY / 100.0);
  // A zero or negative scale would give no visible size, so the decoded size is used.
  format.setWidth(width > 0 ? width : image.width());
  format.setHeight(height > 0 ? height : image.height());
  // The resource holds only the decoded image, so the encoded bytes travel in the format.
  format.setProperty(kRtfImageBytes, picture.Data);
  format.setProperty(kRtfImageKind, picture.Kind);
  format.setProperty(kRtfImagePixelWidth, picture.PixelWidth > 0 ? picture.PixelWidth : image.width());
  format.setProperty(kRtfImagePixelHeight, picture.PixelHeight > 0 ? picture.PixelHeight : image.height());
  InsertObject(format);
}

void TParser::InsertKept(int start, int end) {
  QTextCharFormat format = CharFormat(Top().Char);
  format.setObjectType(kRtfKeptObjectType);
  // Copies the bytes from start up to, but not including, end, so they outlive the input buffer;
  // end must not lie before start.
  format.setProperty(kRtfKeptGroup, QByteArray(In + start, end - start));
  InsertObject(format);
}

}  // namespace rtfread
