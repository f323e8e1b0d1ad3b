// Paragraph formats of the text control: frames and lists.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>

#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFormats.h"
#include "documents/wp/WpUnits.h"

namespace {

// Gathers the paragraphs from the one holding the selection's start to the one holding its end,
// both included. Without a selection both lookups find the caret's paragraph, so the result has
// one entry; BlockFormatState relies on this when it reads front() unchecked. A selection that
// ends right at the start of a paragraph takes that paragraph in too.
std::vector<QTextBlock> SelectedBlocks(const QTextCursor& cursor) {
  std::vector<QTextBlock> blocks;
  QTextDocument* document = cursor.document();
  QTextBlock last = document->findBlock(cursor.selectionEnd());
  for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
    blocks.push_back(block);
    if (block == last) break;
  }
  return blocks;
}

// Every number outside 4 to 7 gives decimal numbering. NumberFormatOf is the way back and returns
// 3 for decimal, so an attribute of 0 makes a list that then reads as 3. A new case has to go into
// both switches.
QTextListFormat::Style NumberStyle(int format) {
  switch (format) {
    case 4: return QTextListFormat::ListLowerAlpha;
    case 5: return QTextListFormat::ListUpperAlpha;
    case 6: return QTextListFormat::ListLowerRoman;
    case 7: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDecimal;
  }
}

int NumberFormatOf(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListLowerAlpha: return 4;
    case QTextListFormat::ListUpperAlpha: return 5;
    case QTextListFormat::ListLowerRoman: return 6;
    case QTextListFormat::ListUpperRoman: return 7;
    default: return 3;
  }
}

// The callers treat every list style other than these three as numbered, so a further bullet style
// would have to be added here.
bool IsBulletStyle(QTextListFormat::Style style) {
  return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
         style == QTextListFormat::ListSquare;
}

}  // namespace

// Evaluates one property for each paragraph FormatCursor covers and returns it only if all agree,
// else -1. Three paragraphs with the alignments 2, 2 and 0 give -1.
int TTXTextControl::BlockFormatState(const std::function<int(const QTextBlockFormat&)>& value) const {
  std::vector<QTextBlock> blocks = SelectedBlocks(FormatCursor());
  int result = value(blocks.front().blockFormat());
  for (const QTextBlock& block : blocks)
    if (value(block.blockFormat()) != result) return -1;
  return result;
}

// Runs the change on a copy of each paragraph's own format and writes the whole copy back.
// Properties the change leaves alone therefore survive, and the new value may depend on the old
// one, as in SetFrameStyle. The edit block makes one undo step of all the paragraphs.
void TTXTextControl::MergeBlockFormat(const std::function<void(QTextBlockFormat&)>& change) {
  QTextCursor cursor = FormatCursor();
  // The kind has to stand from before the first change until after endEditBlock, because Qt
  // reports the changes of an edit block when the block closes.
  pendingKind_ = kWpUndoFormatting;
  cursor.beginEditBlock();
  for (const QTextBlock& block : SelectedBlocks(cursor)) {
    QTextCursor at(block);
    QTextBlockFormat format = block.blockFormat();
    change(format);
    at.setBlockFormat(format);
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
  Refresh();
}

int TTXTextControl::FrameStyle() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return f.intProperty(kFrameStyleProperty); });
}

void TTXTextControl::SetFrameStyle(int style) {
  // The order of the steps decides. Low bits of style are added first, then line bits given eight
  // places higher are taken away, so a line named in both ends up off. If 1 is a line bit, 256
  // removes that line and leaves the others. Single lines then win over double lines, and a style
  // of 0 clears everything.
  MergeBlockFormat([style](QTextBlockFormat& format) {
    int bits = format.intProperty(kFrameStyleProperty);
    bits |= style & (kWpFrameLineBits | kWpFrameDoubleLines | kWpFrameConnected);
    bits &= ~((style >> 8) & kWpFrameLineBits);
    if (style & kWpFrameSingleLines) bits &= ~kWpFrameDoubleLines;
    if (style == 0) bits = 0;
    format.setProperty(kFrameStyleProperty, bits);
  });
}

int TTXTextControl::FrameLineWidth() const {
  // A paragraph that never had a width set reads as the default, which keeps it apart from one
  // with an explicit 0.
  return BlockFormatState([](const QTextBlockFormat& f) {
    return f.hasProperty(kFrameLineWidthProperty) ? f.intProperty(kFrameLineWidthProperty) : kDefaultFrameLineWidth;
  });
}

void TTXTextControl::SetFrameLineWidth(int twips) {
  // Negative widths are ignored. That covers the -1 FrameLineWidth returns for mixed paragraphs,
  // so writing a value just read back does not make them all alike.
  if (twips < 0) return;
  MergeBlockFormat([twips](QTextBlockFormat& format) { format.setProperty(kFrameLineWidthProperty, twips); });
}

int TTXTextControl::FrameDistance() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return f.intProperty(kFrameDistanceProperty); });
}

void TTXTextControl::SetFrameDistance(int twips) {
  if (twips < 0) return;
  MergeBlockFormat([twips](QTextBlockFormat& format) { format.setProperty(kFrameDistanceProperty, twips); });
}

int TTXTextControl::ListType() const {
  QTextCursor cursor = FormatCursor();
  // -2 means that no paragraph has been looked at yet; it must differ from every list type and
  // from -1, the answer for a mixed selection.
  int result = -2;
  for (const QTextBlock& block : SelectedBlocks(cursor)) {
    QTextList* list = block.textList();
    int type = !list ? kWpListNone : IsBulletStyle(list->format().style()) ? kWpListBullet : kWpListNumbered;
    if (result != -2 && type != result) return -1;
    result = type;
  }
  return result < 0 ? kWpListNone : result;
}

void TTXTextControl::SetListType(int type) {
  QTextCursor cursor = FormatCursor();
  std::vector<QTextBlock> blocks = SelectedBlocks(cursor);
  pendingKind_ = kWpUndoFormatting;
  cursor.beginEditBlock();
  // Any type other than bullet or numbered takes the paragraphs out of their lists.
  if (type != kWpListBullet && type != kWpListNumbered) {
    for (const QTextBlock& block : blocks)
      if (QTextList* list = block.textList()) list->remove(block);
  } else {
    QTextListFormat format;
    if (type == kWpListBullet) {
      format.setStyle(QTextListFormat::ListDisc);
      // An attribute of 0 or less still gives a list indent of 1.
      format.setIndent(qMax(1, bulletAttributes_[2]));
    } else {
      format.setStyle(NumberStyle(numberingAttributes_[1]));
      format.setIndent(qMax(1, numberingAttributes_[3]));
    }
    // The text position, when set, places the items' text; Qt puts the
    // bullet or number before it.
    const int textPosition = type == kWpListBullet ? bulletAttributes_[5] : numberingAttributes_[9];
    // Qt starts an item's text at the left margin plus the list indent times the document's indent
    // width, so the margin only has to supply the rest. With an indent of 1, a width of 40 and a
    // wanted position of 60 pixels the margin is 20. A wanted 30 gives 0, and the text starts at
    // 40.
    const qreal margin =
        qMax<qreal>(0, TwipsToPixels(textPosition) - format.indent() * document_->Body()->indentWidth());
    // The first paragraph creates the list and the others join it, so the numbers run on through
    // the whole selection.
    QTextList* list = nullptr;
    for (const QTextBlock& block : blocks) {
      if (QTextList* old = block.textList()) old->remove(block);
      if (!list) {
        QTextCursor at(block);
        list = at.createList(format);
      } else {
        list->add(block);
      }
      if (textPosition > 0) {
        // Read the format only now, after the paragraph has joined the list: the list membership
        // is part of the block format, and writing back an earlier copy would undo it.
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setLeftMargin(margin);
        QTextCursor(block).setBlockFormat(blockFormat);
      }
    }
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
}

// Where the text of the caret's list item starts, in twips from the margin.
int TTXTextControl::ListTextPosition() const {
  QTextBlock block = FormatCursor().block();
  // The list is used without a null check. BulletAttribute and NumberingAttribute call this only
  // once they have found a list at the same caret, and a new caller must do so too.
  QTextList* list = block.textList();
  return PixelsToTwips(block.blockFormat().leftMargin() +
                       list->format().indent() * document_->Body()->indentWidth());
}

// Inside a bullet list, indexes 2 and 5 are read from the list itself; the other indexes, and all
// of them outside such a list, come from the stored attributes. An index outside 0 to 5 gives 0.
int TTXTextControl::BulletAttribute(int index) const {
  if (index < 0 || index >= 6) return 0;
  QTextList* list = FormatCursor().block().textList();
  if (list && IsBulletStyle(list->format().style())) {
    if (index == 2) return list->format().indent();
    if (index == 5) return ListTextPosition();
  }
  return bulletAttributes_[index];
}

// Changes only the stored value that the next SetListType will use. Existing lists stay as they
// are, so in a bullet list indexes 2 and 5 may read differently from what was just set.
void TTXTextControl::SetBulletAttribute(int index, int value) {
  if (index >= 0 && index < 6) bulletAttributes_[index] = value;
}

// Works like BulletAttribute, but for lists that are not bulleted, where 1, 3 and 9 come from the
// list at the caret.
int TTXTextControl::NumberingAttribute(int index) const {
  if (index < 0 || index >= 10) return 0;
  QTextList* list = FormatCursor().block().textList();
  if (list && !IsBulletStyle(list->format().style())) {
    if (index == 1) return NumberFormatOf(list->format().style());
    if (index == 3) return list->format().indent();
    if (index == 9) return ListTextPosition();
  }
  return numberingAttributes_[index];
}

void TTXTextControl::SetNumberingAttribute(int index, int value) {
  if (index >= 0 && index < 10) numberingAttributes_[index] = value;
}

namespace {

// Right, centre and justify are tested in turn; whatever has none of these flags counts as 0,
// left.
int AlignmentOf(Qt::Alignment alignment) {
  if (alignment & Qt::AlignRight) return 1;
  if (alignment & Qt::AlignHCenter) return 2;
  if (alignment & Qt::AlignJustify) return 3;
  return 0;
}

Qt::Alignment QtAlignment(int alignment) {
  switch (alignment) {
    // AlignAbsolute keeps right on the right: without it Qt swaps left and right in right-to-left
    // paragraphs.
    case 1: return Qt::AlignRight | Qt::AlignAbsolute;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
  }
}

}  // namespace

int TTXTextControl::Alignment() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return AlignmentOf(f.alignment()); });
}

void TTXTextControl::SetAlignment(int alignment) {
  // Also turns away the -1 that Alignment gives for mixed paragraphs.
  if (alignment < 0 || alignment > 3) return;
  MergeBlockFormat([alignment](QTextBlockFormat& f) { f.setAlignment(QtAlignment(alignment)); });
}

// This is the paragraph's margin alone. In a list item the text starts further in, by the list
// indent that ListTextPosition adds.
int TTXTextControl::IndentL() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return PixelsToTwips(f.leftMargin()); });
}

void TTXTextControl::SetIndentL(int twips) {
  // Negative indents become 0 here, whereas the frame setters ignore a negative value.
  MergeBlockFormat([twips](QTextBlockFormat& f) { f.setLeftMargin(TwipsToPixels(qMax(0, twips))); });
}

int TTXTextControl::IndentR() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return PixelsToTwips(f.rightMargin()); });
}

void TTXTextControl::SetIndentR(int twips) {
  MergeBlockFormat([twips](QTextBlockFormat& f) { f.setRightMargin(TwipsToPixels(qMax(0, twips))); });
}

int TTXTextControl::IndentFL() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return PixelsToTwips(f.textIndent()); });
}

// Not limited to 0 like the other indents: a negative value lets the first line hang out to the
// left of the rest.
void TTXTextControl::SetIndentFL(int twips) {
  MergeBlockFormat([twips](QTextBlockFormat& f) { f.setTextIndent(TwipsToPixels(twips)); });
}

QList<int> TTXTextControl::TabStops() const {
  QList<int> stops;
  // Only the paragraph at the cursor's position is read, with no test for mixed paragraphs, and
  // the kind of each tab is dropped.
  for (const QTextOption::Tab& tab : FormatCursor().blockFormat().tabPositions())
    stops.append(PixelsToTwips(tab.position));
  return stops;
}

// Replaces the tab stops of every covered paragraph, so an empty list leaves none. Stops of 0 or
// less are dropped and the rest sorted as left tabs: 1440, 0, 720 becomes 720, 1440.
void TTXTextControl::SetTabStops(const QList<int>& twips) {
  QList<QTextOption::Tab> tabs;
  for (int stop : twips)
    if (stop > 0) tabs.append(QTextOption::Tab(TwipsToPixels(stop), QTextOption::LeftTab));
  std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  MergeBlockFormat([&tabs](QTextBlockFormat& f) { f.setTabPositions(tabs); });
}

int TTXTextControl::SpaceBefore() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return PixelsToTwips(f.topMargin()); });
}

void TTXTextControl::SetSpaceBefore(int twips) {
  MergeBlockFormat([twips](QTextBlockFormat& f) { f.setTopMargin(TwipsToPixels(qMax(0, twips))); });
}

int TTXTextControl::SpaceAfter() const {
  return BlockFormatState([](const QTextBlockFormat& f) { return PixelsToTwips(f.bottomMargin()); });
}

void TTXTextControl::SetSpaceAfter(int twips) {
  MergeBlockFormat([twips](QTextBlockFormat& f) { f.setBottomMargin(TwipsToPixels(qMax(0, twips))); });
}
