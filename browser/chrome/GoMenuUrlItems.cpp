/*
 * Refreshes the captions from the texts passed in and picks the URL to open; both functions ask
 * ClipboardHasUrl, so the item's visibility and the opened text follow one test.
 */
#include "browser/chrome/GoMenuUrlItems.h"

#include <QAction>

#include "browser/chrome/WindowIndicators.h"

void UpdateGoMenuUrlItems(QAction* urlItem, QAction* clipboardItem, const QString& addressUrl,
                          const QString& clipboard) {
  // Captions of page and clipboard texts are plain: "&" is no accelerator.
  auto plain = [](QString caption) { return caption.replace('&', "&&"); };
  if (urlItem) urlItem->setText(plain(GoMenuUrlCaption("URL", addressUrl)));
  if (!clipboardItem) return;
  const bool hasUrl = ClipboardHasUrl(clipboard);
  clipboardItem->setVisible(hasUrl);
  // A hidden item keeps its previous caption.
  if (hasUrl) clipboardItem->setText(plain(GoMenuUrlCaption("Clipboard URL", clipboard)));
}

std::string ClipboardUrlToOpen(const QString& clipboard) {
  return ClipboardHasUrl(clipboard) ? clipboard.trimmed().toStdString() : std::string();
}
