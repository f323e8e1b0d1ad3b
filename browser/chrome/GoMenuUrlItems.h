// The "URL" and "Clipboard URL" items of the two go-menus (the address
// box's go-button menu and the second go-menu), brought up to date as
// either menu opens: the URL item names the address box's URL, the
// clipboard item shows only while the clipboard holds a URL and names it.
// Choosing the clipboard item opens the trimmed clipboard text (a new tab
// from the go-button menu, the current tab from the second go-menu).
#pragma once

#include <QString>
#include <string>

class QAction;

// Either item may be null (a menu without it).
void UpdateGoMenuUrlItems(QAction* urlItem, QAction* clipboardItem, const QString& addressUrl,
                          const QString& clipboard);
// What the clipboard item opens; empty when the clipboard holds no URL.
std::string ClipboardUrlToOpen(const QString& clipboard);
