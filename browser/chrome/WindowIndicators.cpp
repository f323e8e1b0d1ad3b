/*
 * Works out the texts, widths and glyph numbers the main window shows, from values its caller
 * hands in. The free functions keep no state between calls, and ReleaseForm is the one that acts
 * on a window. TSiteItemsGlyph does keep state: Update switches the glyph and the timer as items
 * come and go, Blink advances one step a call, and both change the glyph through Set.
 */
#include "browser/chrome/WindowIndicators.h"

#include <QFileInfo>

#include "core/FileUtils.h"
#include "core/ProductIds.h"
#include "core/UrlUtils.h"
#include "core/debug.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr int kCornerWidth = 20;
constexpr int kGoMenuUrlLetters = 50;
const char* const kUrlPrefixes[] = {"http://", "https://", "file://", "ftp://"};

}  // namespace

QString MainWindowCaption(const QString& text) {
  const QString product = QString::fromUtf8(kProductName);
  return text.isEmpty() ? product : QString("%1 - %2").arg(text, product);
}

TStatusWidths StatusPanelWidths(int clientWidth, const std::vector<int>& panelWidths, bool maximised) {
  TStatusWidths widths;
  widths.Corner = maximised ? 0 : kCornerWidth;
  int taken = widths.Corner;
  // Panel 2 is skipped because it receives the remainder. At a client width of 800, with the
  // corner's 20 and panels of 100, 50, 0, 60, 40 and 30, 300 are taken and 500 remain.
  for (size_t i = 0; i < panelWidths.size() && i < 6; ++i)
    if (i != 2) taken += panelWidths[i];
  widths.Stretch = clientWidth - taken;
  return widths;
}

QString MetaTagsHint(const std::function<std::optional<QString>(const QString&)>& meta, const QString& metaTagList,
                     const QString& oldHint) {
  QString text;
  if (meta) {
    auto add = [&](const QString& name) {
      if (const std::optional<QString> content = meta(name)) text += QString("%1: %2\r\n").arg(name, *content);
    };
    add("description");
    add("keywords");
    for (const QString& name : metaTagList.split(',', Qt::SkipEmptyParts)) {
      const QString trimmed = name.trimmed();
      if (!trimmed.isEmpty()) add(trimmed);
    }
  }
  text = text.trimmed();
  if (!text.isEmpty()) text = "Auto-detected meta tags on this web page:\r\n" + text;
  // The old hint keeps its part from the first "|", bar included: "Old|More" adds "|More", even
  // when no tag was found.
  const qsizetype bar = oldHint.indexOf('|');
  return bar < 0 ? text : text + oldHint.mid(bar);
}

bool ClipboardHasUrl(const QString& clipboard) {
  const QString lower = clipboard.trimmed().toLower();
  for (const char* prefix : kUrlPrefixes)
    if (lower.startsWith(QLatin1String(prefix))) return true;
  return false;
}

QString GoMenuUrlCaption(const QString& prefix, const QString& url) {
  QString shown = QString::fromStdString(URLHostAndPath(url.trimmed().toStdString()));
  // Cut at whole letters: a surrogate pair stays together.
  if (shown.size() > kGoMenuUrlLetters) {
    qsizetype cut = kGoMenuUrlLetters;
    if (shown.at(cut - 1).isHighSurrogate()) --cut;
    shown = shown.left(cut) + "...";
  }
  return QString("%1: %2").arg(prefix, shown);
}

std::optional<QString> FavoritesItemText(const QString& path) {
  if (!path.endsWith(".url", Qt::CaseInsensitive)) return std::nullopt;
  const QString url = QString::fromStdString(ResolveInternetShortcut(path.toStdString())).trimmed();
  if (url.isEmpty()) return std::nullopt;
  // Just the last suffix is dropped, so "a.b.url" has the title "a.b".
  const QString title = QFileInfo(path).completeBaseName();
  return QString("%1\r\n%2|%3").arg(title, url, url);
}

QString KeywordAnalyzerTitle(int projectKeywordsFound, bool analysed) {
  return analysed ? QString("Keyword Page Analyzer - %1 project keyword(s)").arg(projectKeywordsFound)
                  : QString("Keyword Page Analyzer - page not analyzed");
}

void ReleaseForm(QPointer<QWidget>& form, bool closing) {
  // The QPointer is null once the window has been destroyed elsewhere, and then there is nothing
  // to release or trace.
  if (!form) return;
  if (TraceOn) DEA("TBrowserForm.ReleaseForm(p.classname=%s)", form->metaObject()->className());
  FreeWindow(form.data(), closing);
  form = nullptr;
  if (TraceOn) DL("TBrowserForm.ReleaseForm");
}

// ---- the site-items glyph ------------------------------------------------------

void TSiteItemsGlyph::Set(int glyph) {
  if (glyph == fGlyph) return;
  fGlyph = glyph;
  if (fSetGlyph) fSetGlyph(glyph);
}

void TSiteItemsGlyph::Update(bool hasItems) {
  if (hasItems) {
    // A repeated call while blinking must not disturb the cycle, so the glyph changes here only
    // from "no items" or from the initial -1.
    if (fGlyph == kNoItems || fGlyph < 0) Set(kItems);
    if (!fBlinking) {
      fBlinking = true;
      fStep = 0;
      if (fTimer) fTimer(true);
    }
    return;
  }
  Set(kNoItems);
  if (fBlinking) {
    fBlinking = false;
    if (fTimer) fTimer(false);
  }
}

void TSiteItemsGlyph::Blink() {
  // After Update has shown 61, the calls give 62, 62, 61 and start over; the second 62 runs no
  // callback, since Set finds the glyph unchanged.
  static constexpr int kSteps[] = {kBlink, kBlink, kItems};
  Set(kSteps[fStep]);
  fStep = (fStep + 1) % 3;
}
