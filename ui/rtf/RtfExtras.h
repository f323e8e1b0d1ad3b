// What an RTF file holds beside the body text: the page set-up, the header
// and the footer (each a document of its own) and the named paragraph
// styles of its style sheet. Callers that want them pass a TRtfExtras to
// ReadRtf and WriteRtf; callers that do not keep working without it.
#pragma once

#include <QList>
#include <QString>
#include <QTextFormat>

class QTextDocument;

// Page values in twips; 0 where the file has none. The reader ignores
// values outside kMinPageTwips..kMaxPageTwips, the writer writes only the
// values that are not 0.
struct TRtfPage {
  int Width = 0, Height = 0;
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;

  // The six values by the word-processing control's attribute index:
  // 0 width, 1 height, 2 left, 3 top, 4 right, 5 bottom margin.
  int Attribute(int index) const;
  void SetAttribute(int index, int twips);
  bool operator==(const TRtfPage&) const = default;
};

inline constexpr int kMinPageTwips = 567;    // one centimetre
inline constexpr int kMaxPageTwips = 32767;

// A named paragraph style: what a paragraph of the style looks like.
struct TRtfStyle {
  QString Name;
  QTextBlockFormat Block;
  QTextCharFormat Char;
};

struct TRtfExtras {
  TRtfPage Page;
  // Read into when set (cleared when the file has none), written when set
  // and not empty. The reader takes the first header and footer of a file
  // (\headerl, \headerr and \headerf read as the header).
  QTextDocument* Header = nullptr;
  QTextDocument* Footer = nullptr;
  // The style sheet's paragraph styles in file order. A paragraph of a style
  // carries its name in the block property kRtfStyleName.
  QList<TRtfStyle> Styles;
};

inline int TRtfPage::Attribute(int index) const {
  switch (index) {
    case 0: return Width;
    case 1: return Height;
    case 2: return MarginLeft;
    case 3: return MarginTop;
    case 4: return MarginRight;
    case 5: return MarginBottom;
    default: return 0;
  }
}

inline void TRtfPage::SetAttribute(int index, int twips) {
  switch (index) {
    case 0: Width = twips; break;
    case 1: Height = twips; break;
    case 2: MarginLeft = twips; break;
    case 3: MarginTop = twips; break;
    case 4: MarginRight = twips; break;
    case 5: MarginBottom = twips; break;
    default: break;
  }
}
