// The main window's small self-maintaining indicators: its caption, the
// status panels' widths, the META-tag hint, the go-menus' URL items, the
// Favorites items' texts and the blinking site-items glyph. Texts from
// pages, files and the clipboard are taken as plain text.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// "%s - %s" with the text and the product name, the product alone when empty.
QString MainWindowCaption(const QString& text);

// Message 0x080E: the corner panel (6) is 0 pixels while maximised, else
// 20; the stretching panel (2) takes what panels 0, 1, 3, 4, 5 and 6 leave.
struct TStatusWidths {
  int Corner = 0;
  int Stretch = 0;
};
TStatusWidths StatusPanelWidths(int clientWidth, const std::vector<int>& panelWidths, bool maximised);

// The META-tag panel's hint: "Auto-detected meta tags on this web page:"
// and a line per tag found (description, keywords, then each name of the
// comma-separated "MetaTagList"), followed by the old hint's part from its
// first "|" on. `meta` answers a tag's content, none when the page lacks it.
QString MetaTagsHint(const std::function<std::optional<QString>(const QString& name)>& meta,
                     const QString& metaTagList, const QString& oldHint);

// The clipboard holds a URL: the trimmed text, in lower case, begins with
// "http://", "https://", "file://" or "ftp://".
bool ClipboardHasUrl(const QString& clipboard);
// A go-menu's URL item: prefix ("URL" or "Clipboard URL"), ": " and the URL
// without its scheme, cut at 50 letters with "...".
QString GoMenuUrlCaption(const QString& prefix, const QString& url);

// A Favorites item: a readable Internet shortcut shows "%s\r\n%s|%s" (its
// title, URL and URL); none for anything else (shown as a plain file).
std::optional<QString> FavoritesItemText(const QString& path);

// The analyzer graph's title: the project keywords found on the page, or
// that the page is not analysed yet; and the research graph's.
QString KeywordAnalyzerTitle(int projectKeywordsFound, bool analysed);
inline const char* const kResearchStatusTitle = "Project Research Status";
constexpr int kAnalyzerGraphStyle = 5;

// Lets a secondary window go: at once while the program closes, else after
// its pending events; the reference becomes empty. Traced with the class.
void ReleaseForm(QPointer<QWidget>& form, bool closing);

// The URL button's glyph: 60 without site items; with them 61, blinking
// 62, 62, 61 on timer 8 (800 ms).
class TSiteItemsGlyph {
 public:
  static constexpr int kNoItems = 60, kItems = 61, kBlink = 62;
  static constexpr int kBlinkMs = 800;

  // setGlyph runs only when the index changes; timer(on) starts or stops timer 8.
  TSiteItemsGlyph(std::function<void(int)> setGlyph, std::function<void(bool)> timer)
      : fSetGlyph(std::move(setGlyph)), fTimer(std::move(timer)) {}

  void Update(bool hasItems);
  void Blink();
  int Glyph() const { return fGlyph; }
  bool Blinking() const { return fBlinking; }

 private:
  void Set(int glyph);

  std::function<void(int)> fSetGlyph;
  std::function<void(bool)> fTimer;
  int fGlyph = -1;
  int fStep = 0;
  bool fBlinking = false;
};
